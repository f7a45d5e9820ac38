<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- English is the language of the source texts. This table holds only what the source texts
     cannot say: the singular of every counted text. A new text counted with %n belongs here. -->
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>quillet::ImportSheet</name>
    <message numerus="yes">
        <source>%Ln new sayings.</source>
        <translation>
            <numerusform>%Ln new saying.</numerusform>
            <numerusform>%Ln new sayings.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln are in your list already.</source>
        <translation>
            <numerusform>%Ln is in your list already.</numerusform>
            <numerusform>%Ln are in your list already.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Add %Ln Sayings</source>
        <translation>
            <numerusform>Add %Ln Saying</numerusform>
            <numerusform>Add %Ln Sayings</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>quillet::AddCollectionView</name>
    <message numerus="yes">
        <source>%Ln sayings</source>
        <translation>
            <numerusform>%Ln saying</numerusform>
            <numerusform>%Ln sayings</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln sayings, collected by %1</source>
        <translation>
            <numerusform>%Ln saying, collected by %1</numerusform>
            <numerusform>%Ln sayings, collected by %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CollectionCard</name>
    <message numerus="yes">
        <source>%Ln sayings</source>
        <translation>
            <numerusform>%Ln saying</numerusform>
            <numerusform>%Ln sayings</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln sayings, collected by %1</source>
        <translation>
            <numerusform>%Ln saying, collected by %1</numerusform>
            <numerusform>%Ln sayings, collected by %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>quillet::MakeCollectionView</name>
    <message numerus="yes">
        <source>%Ln sayings</source>
        <translation>
            <numerusform>%Ln saying</numerusform>
            <numerusform>%Ln sayings</numerusform>
        </translation>
    </message>
</context>
</TS>
