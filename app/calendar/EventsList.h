// The event block's and the event pop-up's own lists: their events and the fields only they name.
#pragma once

// X is a macro supplied at the place of use. It is expanded once for each entry with an object, an
// event kind and an event number, so several expansions of this one list stay in step. Nothing
// stands between the entries, so X has to bring its own comma or semicolon. The whole list is one
// directive: each entry but the last needs its closing backslash, and a line comment between
// entries would swallow those after it. User events count from Other 10, so bi::event_user(popup,
// 2) in sc_ob_calendar_add_new reaches the pop-up's Other 12 entry.
#define APP_EVENTS_EVENTS(X)                                                                                           \
    X(ob_day_calendar_event, Create, 0)                                                                                \
    X(ob_day_calendar_event, Step, 0)                                                                                  \
    X(ob_day_calendar_event, Other, 21)                                                                                \
    X(ob_day_calendar_event, Other, 23)                                                                                \
    X(ob_day_calendar_event, Other, 24)                                                                                \
    X(ob_day_calendar_event, Other, 25)                                                                                \
    X(ob_day_calendar_event, Draw, 72)                                                                                 \
    X(ob_calendar_event_details, Create, 0)                                                                            \
    X(ob_calendar_event_details, Alarm, 0)                                                                             \
    X(ob_calendar_event_details, Step, 0)                                                                              \
    X(ob_calendar_event_details, Mouse, 53)                                                                            \
    X(ob_calendar_event_details, Other, 10)                                                                            \
    X(ob_calendar_event_details, Other, 11)                                                                            \
    X(ob_calendar_event_details, Other, 12)                                                                            \
    X(ob_calendar_event_details, Other, 13)                                                                            \
    X(ob_calendar_event_details, Other, 14)                                                                            \
    X(ob_calendar_event_details, Other, 21)                                                                            \
    X(ob_calendar_event_details, Other, 23)                                                                            \
    X(ob_calendar_event_details, Other, 24)                                                                            \
    X(ob_calendar_event_details, Other, 25)                                                                            \
    X(ob_calendar_event_details, Draw, 0)                                                                              \
    X(ob_calendar_event_details, Draw, 73)

// Each entry hands X a bare name, which X may use as an identifier or turn into text, so an entry
// has to be a valid identifier. An entry carries no type and no starting value: a field gets its
// value from code that runs on the instance, as EventBlockDefaults does for the fields it sets.
// Fields that other code names too, such as start_date and title in EventStore.cpp, do not stand
// here although the same blocks carry them. The backslash rule of the list above holds here as
// well.
#define APP_EVENTS_VARS(X)                                                                                             \
    X(change_start)                                                                                                    \
    X(change_middle)                                                                                                   \
    X(change_end)                                                                                                      \
    X(change_h)                                                                                                        \
    X(dragging)                                                                                                        \
    X(hour)                                                                                                            \
    X(minute)                                                                                                          \
    X(pm)                                                                                                              \
    X(x_offset)                                                                                                        \
    X(y_offset)                                                                                                        \
    X(y_start)                                                                                                         \
    X(change_from_date)                                                                                                \
    X(change_from_time)                                                                                                \
    X(link_id)                                                                                                         \
    X(h_initial)                                                                                                       \
    X(title_id)                                                                                                        \
    X(description_id)                                                                                                  \
    X(start_time_id)                                                                                                   \
    X(end_time_id)                                                                                                     \
    X(all_day_last_time_start)                                                                                         \
    X(all_day_last_time_end)                                                                                           \
    X(draw_connector)                                                                                                  \
    X(draw_connector_x1)                                                                                               \
    X(draw_connector_x2)                                                                                               \
    X(draw_connector_y1)                                                                                               \
    X(draw_connector_y2)                                                                                               \
    X(open)                                                                                                            \
    X(opened_from)                                                                                                     \
    X(object_window)                                                                                                   \
    X(day_window_y_offset)                                                                                             \
    X(title_clips)
