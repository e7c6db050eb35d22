// Reads paths, timelines and particle systems: resources that move things over space or time
// without a sequence's track tree.
#include "builder/ProjectRead.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>

namespace qfbuild::projectread {

// ---------------------------------------------------------------------------------------------
// Paths and timelines

void ReadPaths(const Reader& r, json_object* v, std::vector<PathDesc>& out) {
    r.Array(v, "paths");
    std::set<std::string> seen;
    for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
        json_object* item = json_object_array_get_idx(v, i);
        PathDesc p;
        if (!item) {
            p.present = false;
            out.push_back(p);
            continue;
        }
        const std::string entry = "paths[" + std::to_string(i) + "]";
        r.Keys(item, entry, {"name", "smooth", "closed", "precision", "points"});
        json_object* name = Reader::Get(item, "name");
        if (!name) r.Fail(entry, "has no \"name\"");
        p.name = r.String(name, entry + ".name");
        if (!seen.insert(p.name).second) r.Fail(entry, "duplicate name \"" + p.name + "\"");
        if (json_object* f = Reader::Get(item, "smooth")) p.kind = r.Bool(f, entry + ".smooth") ? 1 : 0;
        if (json_object* f = Reader::Get(item, "closed")) p.closed = r.Bool(f, entry + ".closed");
        if (json_object* f = Reader::Get(item, "precision"))
            p.precision = std::uint32_t(r.Int(f, entry + ".precision", 0, 8));
        json_object* points = Reader::Get(item, "points");
        if (!points) r.Fail(entry, "has no \"points\"");
        r.Array(points, entry + ".points");
        for (std::size_t k = 0; k < json_object_array_length(points); ++k) {
            const std::string e = entry + ".points[" + std::to_string(k) + "]";
            json_object* pt = json_object_array_get_idx(points, k);
            r.Array(pt, e);
            const std::size_t n = json_object_array_length(pt);
            if (n != 2 && n != 3) r.Fail(e, "expected [x, y] or [x, y, speed]");
            PathPointDesc q;
            q.x = float(r.Number(json_object_array_get_idx(pt, 0), e + "[0]"));
            q.y = float(r.Number(json_object_array_get_idx(pt, 1), e + "[1]"));
            if (n == 3) q.speed = float(r.Number(json_object_array_get_idx(pt, 2), e + "[2]"));
            if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.speed))
                r.Fail(e, "expected finite numbers");
            p.points.push_back(q);
        }
        out.push_back(p);
    }
}

void ReadTimeLines(const Reader& r, json_object* v, const Rows& rows, std::vector<TimeLineDesc>& out) {
    r.Array(v, "timelines");
    std::set<std::string> seen;
    for (std::size_t i = 0; i < json_object_array_length(v); ++i) {
        json_object* item = json_object_array_get_idx(v, i);
        TimeLineDesc t;
        if (!item) {
            t.present = false;
            out.push_back(t);
            continue;
        }
        const std::string entry = "timelines[" + std::to_string(i) + "]";
        r.Keys(item, entry, {"name", "moments"});
        json_object* name = Reader::Get(item, "name");
        if (!name) r.Fail(entry, "has no \"name\"");
        t.name = r.String(name, entry + ".name");
        if (!seen.insert(t.name).second) r.Fail(entry, "duplicate name \"" + t.name + "\"");
        if (json_object* moments = Reader::Get(item, "moments")) {
            r.Array(moments, entry + ".moments");
            for (std::size_t k = 0; k < json_object_array_length(moments); ++k) {
                const std::string e = entry + ".moments[" + std::to_string(k) + "]";
                json_object* m = json_object_array_get_idx(moments, k);
                r.Keys(m, e, {"time", "code"});
                MomentDesc d;
                json_object* time = Reader::Get(m, "time");
                if (!time) r.Fail(e, "has no \"time\"");
                d.time = std::int32_t(r.Int(time, e + ".time", 0, INT32_MAX));
                // The runner looks moments up in ascending time.
                if (!t.moments.empty() && d.time <= t.moments.back().time)
                    r.Fail(e + ".time", "moments must come in ascending time, each time once");
                if (json_object* code = Reader::Get(m, "code"))
                    d.codeRow = std::int32_t(rows.Find(r, r.String(code, e + ".code"), e + ".code"));
                t.moments.push_back(d);
            }
        }
        out.push_back(t);
    }
}

// ---------------------------------------------------------------------------------------------
// Particles

// A fixed-length array of numbers into floats.
void ReadFloats(const Reader& r, json_object* v, const std::string& entry, float* out, std::size_t n) {
    r.Array(v, entry);
    if (json_object_array_length(v) != n) r.Fail(entry, "expected " + std::to_string(n) + " numbers");
    for (std::size_t k = 0; k < n; ++k) {
        out[k] = float(r.Number(json_object_array_get_idx(v, k), entry + "[" + std::to_string(k) + "]"));
        if (!std::isfinite(out[k])) r.Fail(entry, "expected finite numbers");
    }
}

void ReadParticleType(const Reader& r, json_object* v, const std::string& entry, ParticleEmitterDesc& d) {
    r.Keys(v, entry,
           {"sprite", "shape", "frame", "animate", "stretch", "random", "colours", "additive", "life", "scale", "size",
            "speed", "gravity", "direction", "orientation", "relative", "death", "step"});
    if (json_object* f = Reader::Get(v, "sprite")) d.sprite = std::int32_t(r.Int(f, entry + ".sprite", -1, 1 << 20));
    if (json_object* f = Reader::Get(v, "shape")) d.typeShape = std::int32_t(r.Int(f, entry + ".shape", 0, 13));
    if (json_object* f = Reader::Get(v, "frame")) d.frame = float(r.Int(f, entry + ".frame", 0, 1 << 20));
    struct Flag {
        const char* key;
        bool* field;
    };
    for (const Flag& k : {Flag{"animate", &d.animate}, Flag{"stretch", &d.stretch}, Flag{"random", &d.random},
                          Flag{"additive", &d.additive}, Flag{"relative", &d.angleRelative}})
        if (json_object* f = Reader::Get(v, k.key)) *k.field = r.Bool(f, entry + "." + k.key);
    if (json_object* f = Reader::Get(v, "colours")) {
        r.Array(f, entry + ".colours");
        if (json_object_array_length(f) != 3) r.Fail(entry + ".colours", "expected 3 colour words");
        for (std::size_t k = 0; k < 3; ++k)
            d.colours[k] = std::uint32_t(r.Int(json_object_array_get_idx(f, k), entry + ".colours", 0, 0xFFFFFFFFll));
    }
    float pair[2];
    if (json_object* f = Reader::Get(v, "life")) {
        ReadFloats(r, f, entry + ".life", pair, 2);
        d.lifeMin = pair[0], d.lifeMax = pair[1];
    }
    if (json_object* f = Reader::Get(v, "scale")) {
        ReadFloats(r, f, entry + ".scale", pair, 2);
        d.xscale = pair[0], d.yscale = pair[1];
    }
    if (json_object* f = Reader::Get(v, "size")) ReadFloats(r, f, entry + ".size", d.size, 8);
    struct Group {
        const char* key;
        std::size_t at, n;
    };
    for (const Group& g :
         {Group{"speed", 0, 4}, Group{"gravity", 4, 2}, Group{"direction", 6, 4}, Group{"orientation", 10, 4}})
        if (json_object* f = Reader::Get(v, g.key)) ReadFloats(r, f, entry + "." + g.key, d.motion + g.at, g.n);
    for (const char* key : {"death", "step"})
        if (json_object* f = Reader::Get(v, key)) {
            ReadFloats(r, f, entry + "." + key, pair, 2); // number, type
            (std::strcmp(key, "death") == 0 ? d.deathNumber : d.stepNumber) = std::int32_t(pair[0]);
            (std::strcmp(key, "death") == 0 ? d.deathType : d.stepType) = std::int32_t(pair[1]);
        }
}

void ReadParticles(const Reader& r, json_object* v, Project& out) {
    r.Keys(v, "particles", {"emitters", "systems"});
    json_object* emitters = Reader::Get(v, "emitters");
    if (emitters) r.Array(emitters, "particles.emitters");
    for (std::size_t i = 0; emitters && i < json_object_array_length(emitters); ++i) {
        json_object* item = json_object_array_get_idx(emitters, i);
        ParticleEmitterDesc d;
        if (!item) {
            d.present = false;
            out.particleEmitters.push_back(d);
            continue;
        }
        const std::string entry = "particles.emitters[" + std::to_string(i) + "]";
        r.Keys(item, entry,
               {"name", "enabled", "mode", "number", "relative", "delay", "interval", "distribution", "shape", "x", "y",
                "width", "height", "type"});
        json_object* name = Reader::Get(item, "name");
        if (!name) r.Fail(entry, "has no \"name\"");
        d.name = r.String(name, entry + ".name");
        if (json_object* f = Reader::Get(item, "enabled")) d.enabled = r.Bool(f, entry + ".enabled");
        if (json_object* f = Reader::Get(item, "relative")) d.relative = r.Bool(f, entry + ".relative");
        if (json_object* f = Reader::Get(item, "mode")) d.mode = std::int32_t(r.Int(f, entry + ".mode", -1, 1));
        if (json_object* f = Reader::Get(item, "distribution"))
            d.distribution = std::int32_t(r.Int(f, entry + ".distribution", 0, 2));
        if (json_object* f = Reader::Get(item, "shape")) d.shape = std::int32_t(r.Int(f, entry + ".shape", 0, 3));
        struct Number {
            const char* key;
            float* field;
        };
        for (const Number& k : {Number{"number", &d.number}, Number{"x", &d.x}, Number{"y", &d.y},
                                Number{"width", &d.width}, Number{"height", &d.height}})
            if (json_object* f = Reader::Get(item, k.key)) {
                *k.field = float(r.Number(f, entry + "." + k.key));
                if (!std::isfinite(*k.field)) r.Fail(entry + "." + k.key, "expected a finite number");
            }
        float times[3];
        if (json_object* f = Reader::Get(item, "delay")) {
            ReadFloats(r, f, entry + ".delay", times, 3);
            d.delayMin = times[0], d.delayMax = times[1], d.delayUnit = times[2] == 1 ? 1 : 0;
        }
        if (json_object* f = Reader::Get(item, "interval")) {
            ReadFloats(r, f, entry + ".interval", times, 3);
            d.intervalMin = times[0], d.intervalMax = times[1], d.intervalUnit = times[2] == 1 ? 1 : 0;
        }
        if (json_object* f = Reader::Get(item, "type")) ReadParticleType(r, f, entry + ".type", d);
        out.particleEmitters.push_back(d);
    }
    json_object* systems = Reader::Get(v, "systems");
    if (systems) r.Array(systems, "particles.systems");
    for (std::size_t i = 0; systems && i < json_object_array_length(systems); ++i) {
        json_object* item = json_object_array_get_idx(systems, i);
        ParticleSystemDesc d;
        if (!item) {
            d.present = false;
            out.particleSystems.push_back(d);
            continue;
        }
        const std::string entry = "particles.systems[" + std::to_string(i) + "]";
        r.Keys(item, entry, {"name", "origin", "oldtonew", "global_space", "emitters"});
        if (json_object* f = Reader::Get(item, "name")) d.name = r.String(f, entry + ".name");
        if (json_object* f = Reader::Get(item, "origin")) {
            float origin[2];
            ReadFloats(r, f, entry + ".origin", origin, 2);
            d.xorigin = std::int32_t(origin[0]), d.yorigin = std::int32_t(origin[1]);
        }
        if (json_object* f = Reader::Get(item, "oldtonew")) d.drawOrder = r.Bool(f, entry + ".oldtonew") ? 0 : 1;
        if (json_object* f = Reader::Get(item, "global_space")) d.globalSpace = r.Bool(f, entry + ".global_space");
        if (json_object* f = Reader::Get(item, "emitters")) {
            r.Array(f, entry + ".emitters");
            for (std::size_t k = 0; k < json_object_array_length(f); ++k)
                d.emitters.push_back(std::int32_t(r.Int(json_object_array_get_idx(f, k), entry + ".emitters", 0,
                                                        std::int64_t(out.particleEmitters.size()) - 1)));
        }
        out.particleSystems.push_back(d);
    }
}

} // namespace qfbuild::projectread
