#pragma once
// Descriptors that a copy of this process made by fork() without exec must not keep. SDL shows
// a message box on X11 from such a copy, which lives until the box is closed, whatever became
// of this process meanwhile: a lock or a listening socket it kept would outlive this process
// and speak for it. Descriptors marked here are closed in every such copy as it starts.
// (Programs started with exec lose them anyway: they are all opened close-on-exec.)

namespace tavio::platform {

// Marks the descriptor; false when no room is left (it is then kept by such copies).
bool close_in_forked_children(int fd);
// Unmarks it. Called before the descriptor is closed, so that a copy made later never closes
// another descriptor that took its number.
void keep_in_forked_children(int fd);

}  // namespace tavio::platform
