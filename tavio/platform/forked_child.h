#pragma once
// Descriptors that a copy of this process made by fork() without exec must not keep. SDL shows
// a message box on X11 from such a copy, which lives until the box is closed, whatever became
// of this process meanwhile: a lock or a listening socket it kept would outlive this process
// and speak for it. Descriptors marked here are closed in every such copy as it starts.
// (Programs started with exec lose them anyway: they are all opened close-on-exec.)
//
// Such a copy, or a helper this process waits for, must not outlive it either: it would keep
// this process's window on screen through its copy of the display connection, and every lock
// this process held, its box or dialog waiting for an answer nobody can take any more.

namespace tavio::platform {

// Marks the descriptor; false when no room is left (it is then kept by such copies).
bool close_in_forked_children(int fd);
// Unmarks it. Called before the descriptor is closed, so that a copy made later never closes
// another descriptor that took its number.
void keep_in_forked_children(int fd);

// From now on every copy that fork() makes is killed when the thread that made it ends, as it
// does when this process ends; a copy whose maker ended before it could ask for that ends at
// once. Programs started for the user to keep (posix_spawn, which runs no fork handlers) are
// not touched. Called once, early in the run.
void end_forked_children_with_this_process();

}  // namespace tavio::platform
