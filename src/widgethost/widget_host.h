#pragma once

#include "widget/widget_kit.h"

#include <QObject>
#include <QPoint>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace quillet {

class AppLink;
class WidgetPlacements;
class WidgetWindow;

// Shows every widget of an extension in each of its families, each in its own window at the
// place the user left it, reloads them all when the application asks, and opens Quillet when
// one is clicked.
class WidgetHost : public QObject {
    Q_OBJECT
public:
    // How long after the last step of a drag the new places are saved.
    static constexpr int saveDelayMs = 500;

    WidgetHost(const WidgetKit::WidgetBundle& bundle, WidgetPlacements& placements, AppLink& app,
               std::function<Date()> now = {}, QObject* parent = nullptr);
    ~WidgetHost() override;

    // Places and shows the windows and asks each for its timeline.
    void show();
    void reloadAll();

    const std::vector<std::unique_ptr<WidgetWindow>>& windows() const { return windows_; }

    // The key a widget's place is stored under: its kind and family, "Saying/small".
    static QString placeKey(const WidgetKit::Widget& widget, WidgetKit::Family family);

private:
    QPoint firstPlace(qsizetype index) const;
    void savePlaces();

    WidgetPlacements& placements_;
    AppLink& app_;
    std::vector<std::unique_ptr<WidgetWindow>> windows_;
    QTimer saveTimer_;
};

} // namespace quillet
