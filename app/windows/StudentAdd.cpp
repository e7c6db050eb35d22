// The add-student window's OK: a teacher names the student by an e-mail address, or by a user name
// of letters and digits that the server keeps behind the teacher's address and "#". An accepted
// entry is sent as a create request; any other is explained in a notice. The window stays open
// either way, so the entry can be corrected and sent again.
#include "app/windows/Windows.h"

#include "app/server/Protocol.h"
#include "app/server/Replies.h"

using namespace app;
using namespace app::win;

void app::win::ConfirmAddStudent(const qf::Ctx& c) {
    const V field = M(c, wv::email_id);
    const V typed = FieldOf(field, wv::text_actual);
    const V t = typed.kind() == VALUE_STRING ? typed : V("");
    V student = "";
    if (!Text(t).empty()) {
        if (Is(WIN_CALL(c, sc_valid_email, t)))
            student = t;
        else if (wb::string_lettersdigits(c, t) == WIN_CALL(c, sc_safe_for_server, t))
            student = Cat(AccountSlot(3), "#", t);
    }
    if (!Text(student).empty()) {
        const V welcome = FieldOf(M(c, wv::welcome_id), wv::text);
        const bool noEmail = Is(FieldOf(M(c, wv::email_to_student_suppress_id), wv::value));
        Post(c, kPathStudents,
             Body_create_student(c, student, AccountSlot(3), AccountIdentity(),
                                 welcome.kind() == VALUE_STRING ? welcome : V(""), noEmail));
        return;
    }
    const bool empty = Text(FieldOf(field, wv::text_actual)).empty();
    Notice(c, "Add Student",
           empty ? V("Please provide an email address or username") : V("The email or username is invalid"));
}
