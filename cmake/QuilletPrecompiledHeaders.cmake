# Most of a source file's compile time goes to the headers it includes: each target of ours
# compiles the Qt (and, in a test, GoogleTest) headers that most of its files use once, into a
# precompiled header that all its files start from. The list stays short: a large header costs
# every file that loads it, and ccache keeps each one. A file still includes what it uses, so a
# build without precompiled headers (-DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON) compiles the same.
#
#   quillet_precompiled_headers(<target> <Core|Gui|Widgets> [TESTS])
function(quillet_precompiled_headers target module)
  cmake_parse_arguments(PARSE_ARGV 2 pch "TESTS" "" "")
  set(headers
    <functional> <memory> <optional>
    <QByteArray> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray> <QJsonObject> <QList> <QObject> <QSet>
    <QString> <QStringList> <QTimer> <QUuid>)
  if(module STREQUAL "Gui" OR module STREQUAL "Widgets")
    list(APPEND headers <QGuiApplication> <QImage> <QPainter>)
  endif()
  if(module STREQUAL "Widgets")
    list(APPEND headers <QApplication> <QHBoxLayout> <QLabel> <QPushButton> <QVBoxLayout> <QWidget>)
  endif()
  if(pch_TESTS)
    list(APPEND headers <QCoreApplication> <QSignalSpy> <QTemporaryDir> <QTest> <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
  # clang writes the header's date into it unless told not to, and ccache then keeps nothing
  # compiled with it.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>)
endfunction()
