// Reads sounds with their audio files and the audio groups they belong to.
#include "builder/ProjectRead.h"

#include <cmath>
#include <cstdint>
#include <set>

namespace qfbuild::projectread {

// ---------------------------------------------------------------------------------------------
// Sounds and audio groups

// "sounds": [{ "name": "snd", "file": "click.wav", "streamed": false, "compressed": false,
// "decompress_on_load": false, "gain": 1, "group": 0, "duration": 0.5 }] (null: an empty slot).
// An embedded sound's file is read into the data file (or its group's file); a streamed one is
// named only and plays from the file beside the program.
void ReadSounds(const Reader& r, json_object* v, std::size_t groupCount, std::vector<SoundDesc>& out) {
    r.Array(v, "sounds");
    std::set<std::string> seen;
    for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
        json_object* item = json_object_array_get_idx(v, i);
        SoundDesc s;
        if (!item) {
            s.present = false;
            out.push_back(s);
            continue;
        }
        const std::string entry = "sounds[" + std::to_string(i) + "]";
        r.Keys(item, entry,
               {"name", "file", "streamed", "compressed", "decompress_on_load", "gain", "group", "duration"});
        json_object* name = Reader::Get(item, "name");
        if (!name) r.Fail(entry, "has no \"name\"");
        s.name = r.String(name, entry + ".name");
        if (!seen.insert(s.name).second) r.Fail(entry, "duplicate name \"" + s.name + "\"");
        json_object* file = Reader::Get(item, "file");
        if (!file) r.Fail(entry, "has no \"file\"");
        const std::string path = r.String(file, entry + ".file");
        const bool streamed =
            Reader::Get(item, "streamed") && r.Bool(Reader::Get(item, "streamed"), entry + ".streamed");
        const bool ogg = path.size() >= 4 && path.compare(path.size() - 4, 4, ".ogg") == 0;
        if (streamed) {
            s.kind = kSoundStreamed;
            s.fileName = path;
        } else {
            s.kind = ogg ? kSoundCompressed : kSoundUncompressed;
            if (json_object* f = Reader::Get(item, "compressed"))
                s.kind = r.Bool(f, entry + ".compressed") ? kSoundCompressed : kSoundUncompressed;
            if (json_object* f = Reader::Get(item, "decompress_on_load"))
                if (r.Bool(f, entry + ".decompress_on_load")) s.kind = kSoundDecompressOnLoad;
            if (r.IsFolder(path) || !r.ReadFile(path, s.image)) r.Fail(entry, "sound file \"" + path + "\" not found");
        }
        if (json_object* f = Reader::Get(item, "gain")) s.gain = float(r.Number(f, entry + ".gain"));
        if (json_object* f = Reader::Get(item, "duration")) s.duration = float(r.Number(f, entry + ".duration"));
        if (json_object* f = Reader::Get(item, "group"))
            s.group = std::int32_t(r.Int(f, entry + ".group", 0, std::int64_t(groupCount ? groupCount - 1 : 0)));
        if (!std::isfinite(s.gain) || !std::isfinite(s.duration)) r.Fail(entry, "expected finite numbers");
        out.push_back(std::move(s));
    }
}

// "audio_groups": [{ "name": "audiogroup_default" }, { "name": "music", "file": "music.dat" }];
// group 0's audio lives in the data file, every other group's in its file.
void ReadAudioGroups(const Reader& r, json_object* v, std::vector<AudioGroupDesc>& out) {
    r.Array(v, "audio_groups");
    for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
        json_object* item = json_object_array_get_idx(v, i);
        AudioGroupDesc g;
        if (!item) {
            g.present = false;
            out.push_back(g);
            continue;
        }
        const std::string entry = "audio_groups[" + std::to_string(i) + "]";
        r.Keys(item, entry, {"name", "file"});
        json_object* name = Reader::Get(item, "name");
        if (!name) r.Fail(entry, "has no \"name\"");
        g.name = r.String(name, entry + ".name");
        if (json_object* f = Reader::Get(item, "file")) g.fileName = r.String(f, entry + ".file");
        if (i > 0 && g.fileName.empty()) r.Fail(entry, "has no \"file\"");
        if (g.fileName.find('/') != std::string::npos || g.fileName.find('\\') != std::string::npos)
            r.Fail(entry, "the file must lie beside the program");
        out.push_back(g);
    }
}

} // namespace qfbuild::projectread
