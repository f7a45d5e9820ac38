#pragma once

#include <QPushButton>
#include <QStringList>

#include <functional>

namespace quillet {

// A push button with the share symbol that asks for its files only when it is clicked, then shows
// the sharing picker for them under itself. When no file comes back nothing more happens. Made
// the default button of its dialog, so Return shares while it is enabled.
class ShareFilesButton : public QPushButton {
    Q_OBJECT

public:
    using Files = std::function<QStringList()>;
    // Where the picker is shown; the sharing picker by default (tests look instead).
    using Picker = std::function<void(const QStringList& files, QWidget* anchor)>;

    ShareFilesButton(const QString& title, Files files, QWidget* parent = nullptr);

    void setFiles(Files files) { files_ = std::move(files); }
    void setPicker(Picker picker) { picker_ = std::move(picker); }

private:
    void share();

    Files files_;
    Picker picker_;
};

} // namespace quillet
