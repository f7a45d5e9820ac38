#pragma once

namespace quillet {

class SayingModel;
class UserDefaults;

// Keeps the widget snapshot in the shared folder up to date with the model and asks the widget
// host to reload after each real change.
namespace WidgetNote {

// Writes the snapshot now and again after every change of what it shows, unless the standard
// defaults name a profile or a demo (even an empty one) or there is no shared folder.
void keepFresh(SayingModel& model, const UserDefaults& standard);

// The D-Bus signal the widget host listens to.
void requestReload();

} // namespace WidgetNote

} // namespace quillet
