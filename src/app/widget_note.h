#pragma once

namespace quillet {

class SayingModel;
class UserDefaults;

// Keeps the widget snapshot in the shared folder up to date with the model and asks the widget
// host to reload after each real change.
namespace WidgetNote {

// Writes the snapshot now and again after every change of what it shows, unless the standard
// defaults hold a demo (even an empty one) or an empty profile, or there is no shared folder. A
// named profile writes its own snapshot file and leaves the default one as it was.
void keepFresh(SayingModel& model, const UserDefaults& standard);

// The D-Bus signal the widget host listens to.
void requestReload();

} // namespace WidgetNote

} // namespace quillet
