#pragma once

#include <QHash>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QString>

namespace quillet {

class UserDefaults;

// A window that Escape closes as if its close button were pressed.
class DismissableWindow : public QMainWindow {
    Q_OBJECT
public:
    using QMainWindow::QMainWindow;

    // Called as the window closes, before it goes.
    std::function<void()> onClose;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

// The open windows by identifier. A closed window is never reused: its frame is saved under
// "window.<identifier>" and the next opening builds a fresh one there.
class WindowManager : public QObject {
    Q_OBJECT
public:
    explicit WindowManager(UserDefaults& standardDefaults, QObject* parent = nullptr);
    // Deletes the windows it still keeps.
    ~WindowManager() override;

    DismissableWindow* window(const QString& identifier) const;
    // Keeps the window under the identifier until it closes; restores its saved frame, or
    // centres it at the given content size when none was saved. Either way the window fits the
    // available area of its screen, title bar included, whenever it shows.
    void adopt(const QString& identifier, DismissableWindow* window, const QSize& contentSize);

    static QString frameKey(const QString& identifier) { return QStringLiteral("window.") + identifier; }

private:
    // The identifier is a copy: the closing callback that holds the original is cleared here.
    void windowWillClose(QString identifier, DismissableWindow* window);

    UserDefaults& defaults_;
    QHash<QString, QPointer<DismissableWindow>> windows_;
    QList<QPointer<DismissableWindow>> closing_; // closed, to be deleted on the next turn
};

} // namespace quillet
