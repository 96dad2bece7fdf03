#pragma once
// What follows every edit, undo and redo of the open document: the timeline views kept inside
// the data span, the titles' edited marker, the Undo and Redo texts and a repaint; and the
// timeline's comments after a comment changed.

namespace tavio {

class App;

void refresh_after_edit(App& app);

// The timeline's comments read again from the document; a media time `t` that the span held
// before stays inside it.
void refresh_timeline_comments(App& app, double t);

}  // namespace tavio
