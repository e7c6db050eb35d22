// The error headline: where the error happened, by the kind of code that was running, then the
// message.
#include "Files/Code/Error.h"
#include "Files/Object/EventNumbers.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Room.h"
#include "Files/Shader/Shader_Records.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

TEST(ErrorHeadline, EachKindOfCodeHasItsForm) {
    const std::int32_t type = Event_CurrentType, subtype = Event_CurrentSubtype, object = Event_CurrentObject;
    const char* shader = Error_ShaderName;
    const int stage = Error_ShaderStage;
    const struct {
        int type, subtype, object;
        int action;
        const char* shaderName;
        int stage;
        const char* headline;
    } cases[] = {
        {-2, -1, -1, 1, nullptr, 0, "FATAL ERROR in Room Creation Code for room <undefined>\n\n\nboom\n"},
        {-1, 0, -1, 1, "sh_glow", 1, "FATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_glow\n\n\nboom\n"},
        {-1, 0, -1, 1, "sh_glow", 0, "FATAL ERROR in Vertex Shader compilation\n\nShaderName: sh_glow\n\n\nboom\n"},
        {kEventTimelineType, 40, 3, 3, nullptr, 0,
         "ERROR in action number 3\nat time step40 of time line <undefined>:\nboom"},
        // Outside any code of the game (no shader named): the event form with nothing running.
        {-1, 0, -1, 1, nullptr, 0, "ERROR in action number 1\nof <undefined> for object <undefined>:\nboom"},
        {EVENT_ALARM, 4, 12345, 2, nullptr, 0,
         "ERROR in action number 2\nof Alarm Event for alarm 4 for object <undefined>:\nboom"},
    };
    for (const auto& c : cases) {
        Event_CurrentType = c.type;
        Event_CurrentSubtype = c.subtype;
        Event_CurrentObject = c.object;
        Error_ShaderName = c.shaderName;
        Error_ShaderStage = c.stage;
        EXPECT_EQ(ErrorDisplay_Headline("boom", c.action), c.headline) << c.type;
    }
    // A long message is cut with the headline at 32,767 characters.
    Event_CurrentType = -2;
    EXPECT_EQ(ErrorDisplay_Headline(std::string(40000, 'x').c_str(), 1).size(), 32767u);
    Event_CurrentType = type, Event_CurrentSubtype = subtype, Event_CurrentObject = object;
    Error_ShaderName = shader;
    Error_ShaderStage = stage;
}

// The action number is what the last digits of an object event's unit name form; more digits than
// a number holds give the largest one.
TEST(ErrorHeadline, TheActionNumberComesFromTheUnitsLastDigits) {
    const struct {
        const char* name;
        int action;
    } cases[] = {{"qfl_Object_ob_box_Step_2", 2},
                 {"qfl_Object_ob_box_Create", 0},
                 {"qfl_Script_sc_save_3", 1},
                 {nullptr, 1},
                 {"qfl_Object_ob_box_Step_99999999999", INT_MAX}};
    for (const auto& c : cases) EXPECT_EQ(ErrorDisplay_ActionOf(c.name), c.action) << (c.name ? c.name : "null");
}

} // namespace
