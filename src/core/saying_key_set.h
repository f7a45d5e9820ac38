#pragma once

#include <QSet>
#include <QString>
#include <QStringView>

#include <deque>
#include <memory>
#include <vector>

namespace quillet::SayingImport {

// The set of the text keys of many texts. The keys of ASCII texts are written side by side
// into one buffer and looked up as views into it, so that planning an import of tens of
// thousands of drafts makes no string per key.
class KeySet {
public:
    // Room in the set for this many keys.
    explicit KeySet(qsizetype texts);
    KeySet(const KeySet&) = delete;
    KeySet& operator=(const KeySet&) = delete;

    // Adds the text's key; true when it was not there yet.
    bool insert(QStringView text);

private:
    // Blocks of keys; a block never moves or grows, as the set holds views into it.
    std::vector<std::unique_ptr<char16_t[]>> blocks_;
    qsizetype used_ = 0; // units used in the last block
    std::deque<QString> others_;
    QSet<QStringView> keys_;
};

} // namespace quillet::SayingImport
