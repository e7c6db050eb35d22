// ob_persistent_events, the event store of the open account: it loads the account when created and
// swaps in the downloaded files of subscribed public calendars.
#include "app/Planner.h"

#include "app/accounts/Accounts.h"
#include "app/server/Paths.h"
#include "app/server/Protocol.h"
#include "app/server/Replies.h"
#include "app/store/Store.h"

using namespace app;

namespace {
// Whether a finished download of a calendar is the server's answer. None came when the transfer
// failed (no connection, a time-out: no reply headers at all, or fewer bytes than the reply
// announced), the file could not be written, or the server failed (5xx): that says nothing of
// the calendar, which is kept and fetched again at the next start.
bool Answered(const qf::Ctx& c, const V& load, const V& status) {
    if (status != V(0) || Num(bi::ds_map_find_value(c, load, "http_status")) >= 500) return false;
    const V headers = bi::ds_map_find_value(c, load, "response_headers");
    if (!Is(bi::ds_exists(c, headers, 1)) || Num(store::bi::ds_map_size(c, headers)) <= 0) return false;
    V announced = bi::ds_map_find_value(c, headers, "Content-Length");
    if (announced.undefined()) announced = bi::ds_map_find_value(c, headers, "content-length");
    if (announced.kind() != VALUE_STRING) return true;
    // A buffer is a reference; -1 when the file cannot be read.
    const V file = bi::buffer_load(c, bi::ds_map_find_value(c, load, "result"));
    const bool read = file.kind() == VALUE_REF;
    const double size = read ? Num(bi::buffer_get_size(c, file)) : 0;
    if (read) bi::buffer_delete(c, file);
    return !(Num(bi::real(c, announced)) > size);
}

// A subscribed public calendar that has no file of its own yet (its first download got no answer,
// or the planner closed before it came) is fetched again, into its id + "_new.ics" as when it was
// added; the event store imports it when it comes. A library calendar keeps only its name, not
// the path it was fetched from, so only public calendars are fetched again.
void FetchMissingFeeds(const qf::Event& s, const V& folder) {
    const V feeds = G(v::google_id);
    for (int i = 0; i < APP_CALL(sc_array_length, feeds).i32(); ++i) {
        const V calendar = At(feeds, i);
        if (!Is(bi::instance_exists(s, calendar)) || !Is(Of(calendar, v::google))) continue;
        const V id = Of(calendar, v::unique_id);
        if (id.kind() != VALUE_STRING || !Is(bi::string_starts_with(s, id, "g_"))) continue;
        const std::string bare = Text(id).substr(2);
        if (!IsSafeCalendarId(bare) || Is(APP_CALL(sc_file_exists, folder + id + V(".ics")))) continue;
        const V address = bi::string_replace_all(s, Url_CalendarFeed(V(bare.c_str())), "#", "%23");
        V pending = M(s, v::file);
        if (pending.kind() != VALUE_ARRAY) pending = qf::NewArray();
        qf::SetIndex(pending, i, bi::http_get_file(s, address, folder + id + V("_new.ics")));
        M(s, v::file) = pending;
    }
}
} // namespace

QF_EVENT(ob_persistent_events, Create, 0) {
    qf::Event s(__func__, self, other);
    // 1. The kinds of the two built-in calendars.
    V types = qf::NewArray();
    V impactful = qf::NewArray(), neutral = qf::NewArray();
    qf::SetIndex(impactful, 0, "impactful_events");
    qf::SetIndex(impactful, 1, G(v::impactful_id));
    qf::SetIndex(neutral, 0, "neutral_events");
    qf::SetIndex(neutral, 1, G(v::neutral_id));
    qf::SetIndex(types, 0, impactful);
    qf::SetIndex(types, 1, neutral);
    M(s, v::calendar_types) = types;
    // 2. Empty store.
    M(s, v::calendar_event) = qf::NewArray();
    M(s, v::earliest_course_date) = -1;
    M(s, v::latest_course_date) = -1;
    M(s, v::file) = 0;
    M(s, v::time_free_array) = qf::NewArray();
    // 3. Preferences and feeds.
    APP_CALL(sc_load_preferences);
    APP_CALL(sc_load_icals);
    // 4. The account's courses, by their file names.
    V folder = At(At(G(v::accounts), 0), 3) + G(v::slash);
    V list = bi::ds_list_create(s);
    for (V name = APP_CALL(sc_file_find_first, folder, 0); !Text(name).empty(); name = APP_CALL(sc_file_find_next))
        if (Is(bi::string_ends_with(s, name, ".course")))
            bi::ds_list_add(s, list, bi::string_copy(s, name, 1, bi::string_length(s, name) - V(7)));
    APP_CALL(sc_load_courses, list);
    bi::ds_list_destroy(s, list);
    // 5-6. Calendars, and the saved feeds.
    APP_CALL(sc_load_calendars);
    {
        qf::Ctx here = s;
        for (qf::With w(here, V(ob_calendar)); w.next();)
            if (Is(M(here, v::google)))
                // The rows name the calendar by its instance id, as every view and the side
                // panel read it; the instance itself as a value would be no calendar to them.
                qf::CallScript(here, &qfl_Script_sc_ical_load, folder + V(M(here, v::unique_id)) + V(".ics"),
                               qf::BuiltinGet(here, v::id));
    }
    FetchMissingFeeds(s, folder);
    // 7. Alarm 1 is set, and has no handler in this object.
    SetAlarm(s, 1, 1);
    M(s, v::uninitiated) = true;
    // 8. The last view.
    APP_CALL(sc_load_view);
}

// The store owns the shared free-time lists of its days; closing the account destroys the store,
// and the lists go with it.
QF_EVENT(ob_persistent_events, Destroy, 0) {
    qf::Event s(__func__, self, other);
    V lists = M(s, v::time_free_array);
    for (int i = 0; i < qf::Length(lists); ++i) bi::ds_list_destroy(s, At(lists, i));
    M(s, v::time_free_array) = qf::NewArray();
}

QF_EVENT(ob_persistent_events, Other, 62) {
    qf::Event s(__func__, self, other);
    V load = qf::BuiltinGet(s, v::async_load);
    V id = bi::ds_map_find_value(s, load, "id");
    V status = bi::ds_map_find_value(s, load, "status");
    for (int i = 0; i < APP_CALL(sc_array_length, M(s, v::file)).i32(); ++i) {
        // A progress event changes nothing.
        if (id != At(M(s, v::file), i) || status == V(1)) continue;
        bool empty = true, calendarFile = false;
        if (status == V(0)) {
            V handle = bi::file_text_open_read(s, bi::ds_map_find_value(s, load, "result"));
            empty = Is(bi::file_text_eof(s, handle));
            // A calendar file opens with BEGIN:VCALENDAR; a page of the calendar service or of a
            // proxy (an error page, a sign-in form) is not one, and reading it would empty the
            // calendar without a word.
            calendarFile =
                !empty && Num(bi::string_pos(s, "BEGIN:VCALENDAR", bi::file_text_read_string(s, handle))) > 0;
            bi::file_text_close(s, handle);
        }
        V calendar = At(G(v::google_id), i);
        V base = At(At(G(v::accounts), 0), 3) + G(v::slash) + Of(calendar, v::unique_id);
        if (calendarFile) {
            if (Is(APP_CALL(sc_file_exists, base + V(".ics")))) APP_CALL(sc_file_delete, base + V(".ics"));
            APP_CALL(sc_file_rename, base + V("_new.ics"), base + V(".ics"));
            APP_CALL(sc_delete_calendar_events, calendar);
            APP_CALL(sc_ical_load, base + V(".ics"), calendar);
            APP_CALL(sc_save_icals);
            continue;
        }
        if (Is(APP_CALL(sc_file_exists, base + V(".ics")))) {
            // A calendar with a file of its own keeps its events: a failed or empty download
            // changes nothing, a page that is no calendar says so.
            if (empty) continue;
            APP_CALL(sc_file_delete, base + V("_new.ics"));
            Notice(s, "Calendar",
                   Cat(V("The calendar \""), Of(calendar, v::name),
                       V("\" could not be read: its address did not give a calendar file, so its "
                         "events were left as they were.")));
            continue;
        }
        // A new calendar whose download got no answer stays as it is, to be fetched again at the
        // next start; what the failed transfer left is no file of it (nor one to upload).
        const bool answered = Answered(s, load, status);
        if (Is(APP_CALL(sc_file_exists, base + V("_new.ics")))) APP_CALL(sc_file_delete, base + V("_new.ics"));
        if (!answered) continue;
        // A calendar whose address answered with no calendar file (nothing, or a page that is
        // none) before it ever had a file of its own is no calendar: it is not kept as an empty
        // one named by its id, its row goes from the side panel and the account's list of
        // calendars is saved without it.
        Notice(s, "Calendar",
               Cat(V("The calendar \""), Of(calendar, v::name),
                   V("\" could not be read: its address did not give a calendar file, so it was not added.")));
        accounts::DropSubscription(s, calendar);
        const bool shown = accounts::DropPanelRows(s, calendar);
        bi::instance_destroy(s, calendar);
        APP_CALL(sc_save_icals);
        if (shown) APP_CALL(sc_save_ccs);
        break;
    }
}
