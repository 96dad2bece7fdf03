#pragma once
// What background work left for the UI thread since the last turn, other than the document
// load: a finished media scan, the export queue's events, keeping the system awake while
// exports exist, and the photo export's reply.

namespace tavio {

class App;

// Step 5: a finished scan becomes one undoable "Add Media" edit, or a message.
void take_media_scan_result(App& app);
// Step 8: started and finished export jobs are logged and reported.
void poll_export_queue(App& app);
// Step 9: the system may not sleep while exports exist.
void keep_awake_for_exports(App& app);
// Step 10: the photo export's reply.
void take_photo_export_reply(App& app);

}  // namespace tavio
