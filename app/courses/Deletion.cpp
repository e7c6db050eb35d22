// Deleting the course open on the course page: its two files asked off the server, its entry off
// the side panel, its local files, the course itself, and back to the calendar view.
#include "app/calendar/Calendar.h"
#include "app/server/Protocol.h"

using namespace app;

QF_SCRIPT(sc_delete_course) {
    qf::Script s(__func__, self, other, result, argc, argv);
    if (CurrentRoom(s) != V(RoomCourse)) return s.ret();
    const V account = At(G(v::accounts), 0);
    const V folder = At(account, 3);
    const V course = Of(V(ob_persistent), v::course_id);
    const V id = Of(course, v::unique_id);
    const V ccs = Cat(folder, G(v::slash), "ccs", ".info");
    if (Is(APP_CALL(sc_file_exists, ccs))) {
        const V identity = Cat(folder, "(", At(account, 4), ")/", id);
        Post(s, kPathSync, Body_remove(s, Cat(identity, ".course")));
        Post(s, kPathSync, Body_remove(s, Cat(identity, ".ag")));
        DropPanelEntry(s, ccs, id);
    }
    for (const char* kind : {".course", ".ag"}) {
        const V path = Cat(folder, G(v::slash), id, kind);
        if (Is(APP_CALL(sc_file_exists, path))) APP_CALL(sc_file_delete, path);
    }
    if (Is(bi::instance_exists(s, course))) bi::instance_destroy(s, course);
    bi::room_goto(s, Of(V(ob_persistent), v::view_room));
    return s.ret();
}
