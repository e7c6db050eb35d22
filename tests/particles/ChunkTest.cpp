// The PSEM and PSYS chunks as the builder writes them, read back by the runner's readers, and the
// same chunks damaged: offsets past the end, huge counts, entries without a name.
#include "Files/Particle/Particle.h"
#include "Files/Particle/Particle_Chunk.h"
#include "Files/Particle/Particle_Services.h"
#include "Files/Runner/DataFileImage.h"
#include "builder/Particles.h"
#include "builder/Project.h"
#include "support/AssetChunks.h"
#include "support/BuiltinFixture.h"

#include <gtest/gtest.h>

namespace {

using qfbuild::ParticleEmitterDesc;
using qfbuild::ParticleSystemDesc;

// The fixture keeps the written file in image, while g_DataFile and the chunk pointers all point
// into that buffer, so image must not be resized or replaced between Write and the end of the
// test. The order is Write, then any damage to a chunk, then Load.
struct ParticleChunks : BuiltinFixture {
    std::vector<std::uint8_t> image;
    void SetUp() override {
        BuiltinFixture::SetUp();
        Particles_ResetTables();
    }
    void TearDown() override {
        // The tables are freed while the file bytes still exist. g_DataFile is then emptied so
        // that it does not outlast image, which dies with the fixture.
        Particles_FreeAll();
        g_DataFile = DataFileImage{};
        BuiltinFixture::TearDown();
    }
    void Write(const std::vector<ParticleEmitterDesc>& emitters, const std::vector<ParticleSystemDesc>& systems) {
        qfbuild::DataFileWriter writer;
        qfbuild::WriteParticles(writer, emitters, systems);
        image = writer.Finish();
        // The base is taken after the assignment, which can replace the vector's buffer; a pointer
        // taken earlier would dangle.
        g_DataFile.base = image.data();
        g_DataFile.size = std::uint32_t(image.size());
    }
    std::uint8_t* Chunk(const char* tag, std::uint32_t* length) { return test_support::AssetChunk(image, tag, length); }
    // Emitters go in before the systems, whose entries name them by index. The second Chunk call
    // fills n again, so each loader gets the length of its own chunk.
    void Load() {
        std::uint32_t n = 0;
        std::uint8_t* psem = Chunk("PSEM", &n);
        ParticleEmitters_LoadChunk(psem, n, image.data());
        std::uint8_t* psys = Chunk("PSYS", &n);
        ParticleSystems_LoadChunk(psys, n, image.data());
    }
    static ParticleEmitterDesc Emitter() {
        ParticleEmitterDesc e;
        e.name = "em";
        // The position is the centre of the region: x 100 with width 20 loads as 90 to 110, and y
        // 50 with height 10 as 45 to 55.
        e.x = 100, e.y = 50, e.width = 20, e.height = 10;
        // The top byte is the alpha, 0x80 or 128 of 255, above the three colour bytes 0x112233.
        e.colours[0] = 0x80112233;
        // The fraction tells cutting from rounding: the loaded type must hold 7, not 8.
        e.lifeMin = 7.9f, e.lifeMax = 9;
        return e;
    }
};

TEST_F(ParticleChunks, EmittersCarryTheirRegionTypeAndAlphas) {
    ParticleEmitterDesc empty;
    // An absent emitter still takes a slot, so the third one keeps index 2 and the system's list
    // {0, 1, 2} needs no renumbering.
    empty.present = false;
    ParticleSystemDesc s;
    s.name = "ps_fire";
    s.xorigin = 3;
    s.drawOrder = 1;
    s.emitters = {0, 1, 2};
    Write({Emitter(), empty, Emitter()}, {s});
    Load();
    // The size is asserted, not just expected, because the lines below index the table and
    // dereference its entries.
    ASSERT_EQ(g_Particles.emitterAssets.size(), 3u);
    EXPECT_EQ(g_Particles.emitterAssets[1], nullptr);
    const CParticleEmitterAsset& a = *g_Particles.emitterAssets[0];
    EXPECT_EQ((std::vector<float>{a.xmin, a.xmax, a.ymin, a.ymax}), (std::vector<float>{90, 110, 45, 55}));
    const CParticleType& t = *ParticleType_Get(a.parttype);
    EXPECT_EQ(t.color_mode, 2);
    EXPECT_EQ(std::uint32_t(t.color[0]) & 0xFFFFFF, 0x112233u);
    EXPECT_FLOAT_EQ(t.alpha1, 128 / 255.0f);
    EXPECT_EQ((std::pair<int, int>{t.life_min, t.life_max}), (std::pair<int, int>{7, 9}));
    EXPECT_EQ(ParticleSystemResource_Find("ps_fire"), 0);
    // The empty slot is skipped when a system is made from the asset; the list is walked from its end.
    const int id = ParticleSystem_Create(ParticleSystemAsset_Get(0), -1, true, nullptr, -1);
    const CParticleSystem& sys = *ParticleSystem_Find(id);
    EXPECT_EQ(sys.emitters.size(), 2u);
    // The drawOrder of 1 given above arrives as oldtonew false.
    EXPECT_FALSE(sys.oldtonew);
    EXPECT_EQ(sys.xorigin, 3);
    // Burst emitters with no delay burst at creation: one particle each, inside the region.
    EXPECT_EQ(Particles_Count(&sys), 2);
    const CParticle& p = sys.emitters[0]->particles[0];
    EXPECT_TRUE(p.x >= 90 && p.x <= 110 && p.y >= 45 && p.y <= 55) << p.x << ", " << p.y;
}

// Project_Parse supplies the descriptions here instead of code. The null entry holds slot 0, so
// em_smoke is emitter 1, the index that the system lists.
TEST_F(ParticleChunks, ADescriptionsParticlesKeyBuildsTheChunks) {
    const std::string json = R"({ "header": { "project_name": "p" }, "particles": {
        "emitters": [null, { "name": "em_smoke", "mode": 0, "number": 2.5, "shape": 1, "x": 10, "y": 20,
                             "width": 4, "height": 6, "delay": [3, 5, 0],
                             "type": { "shape": 4, "colours": [4278190335, 2147549183, 16777215],
                                       "life": [30, 40], "speed": [1, 2, 0, 0], "step": [1, 0],
                                       "additive": true } }],
        "systems": [{ "name": "ps_smoke", "origin": [7, 8], "oldtonew": false, "emitters": [1] }] } })";
    qfbuild::Project project;
    std::string error;
    ASSERT_TRUE(qfbuild::Project_Parse(json, "p.json", ".", project, error)) << error;
    Write(project.particleEmitters, project.particleSystems);
    Load();
    ASSERT_EQ(g_Particles.emitterAssets.size(), 2u);
    EXPECT_EQ(g_Particles.emitterAssets[0], nullptr);
    const CParticleEmitterAsset& a = *g_Particles.emitterAssets[1];
    EXPECT_EQ(a.name, "em_smoke");
    // The region is again centred: x 10 with width 4 starts at 8, and y 20 with height 6 starts at
    // 17.
    EXPECT_EQ((std::vector<double>{a.number, a.xmin, a.ymin, a.delay_min, a.delay_max, double(a.delay_unit)}),
              (std::vector<double>{2.5, 8, 17, 3, 5, 0}));
    EXPECT_EQ((std::pair<int, int>{a.mode, a.shape}), (std::pair<int, int>{0, 1}));
    const CParticleType& t = *ParticleType_Get(a.parttype);
    EXPECT_EQ((std::vector<int>{t.shape, t.life_min, t.life_max, t.step_number, t.step_type, int(t.additive)}),
              (std::vector<int>{4, 30, 40, 1, 0, 1}));
    // The second colour, 2147549183, is 0x8000FFFF: colour 0x00FFFF with an alpha byte of 128.
    EXPECT_EQ(std::uint32_t(t.color[1]) & 0xFFFFFF, 0x00FFFFu);
    EXPECT_FLOAT_EQ(t.alpha2, 128 / 255.0f);
    const CParticleSystemAsset& s = *ParticleSystemAsset_Get(0);
    // The JSON gives "oldtonew": false, which is stored as drawOrder 1.
    EXPECT_EQ((std::vector<int>{s.xorigin, s.yorigin, s.drawOrder}), (std::vector<int>{7, 8, 1}));
    EXPECT_EQ(s.emitters, (std::vector<std::int32_t>{1}));
}

// Each description breaks one rule, and the error must contain the text beside it, either the path
// of the entry or the offending detail. The third case is off by one: it lists emitter 1 when 0 is
// the only index.
TEST(ParticleDescriptions, BadEntriesAreNamed) {
    const struct {
        const char* particles;
        const char* message;
    } cases[] = {
        {R"({ "emitters": [{ "x": 1 }] })", "particles.emitters[0]"},
        {R"({ "emitters": [{ "name": "e", "type": { "colours": [1, 2] } }] })", "expected 3 colour words"},
        {R"({ "emitters": [{ "name": "e" }], "systems": [{ "emitters": [1] }] })", "particles.systems[0].emitters"},
        {R"({ "emitters": [{ "name": "e", "type": { "glow": 1 } }] })", "glow"},
        {R"({ "emitters": [{ "name": "e", "shape": 4 }] })", "particles.emitters[0].shape"},
    };
    for (const auto& c : cases) {
        qfbuild::Project project;
        std::string error;
        const std::string json =
            std::string(R"({ "header": { "project_name": "p" }, "particles": )") + c.particles + "}";
        EXPECT_FALSE(qfbuild::Project_Parse(json, "p.json", ".", project, error)) << c.particles;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.particles << ": " << error;
    }
}

// Each case overwrites one 32-bit word. In a chunk with a single entry the count is at 4, the
// entry's offset at 8 and its record at 12, so 12 + 20 lands inside the system's record.
struct DamageCase {
    const char* name;
    const char* tag;
    std::size_t at; // byte of the chunk body to overwrite
    std::uint32_t value;
    std::size_t emitters, systems; // table slots after the load
    friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
};
struct DamagedChunks : ParticleChunks, ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedChunks, AreReportedAndLeaveEmptySlots) {
    const DamageCase& c = GetParam();
    ParticleSystemDesc s;
    s.emitters = {0};
    Write({Emitter()}, {s});
    std::uint32_t n = 0;
    // The pointer leads into image itself, so the damage made here is what Load reads.
    std::uint8_t* body = Chunk(c.tag, &n);
    // The write covers four bytes from at, and this check keeps them inside the chunk instead of
    // spilling into whatever follows it.
    ASSERT_LT(c.at + 4, n);
    DataFile_PutU32(body + c.at, c.value);
    Load();
    // A huge table count leaves no slots at all, while a bad offset or a bad inner count spoils
    // one entry and the table keeps its size of 1.
    EXPECT_EQ(g_Particles.emitterAssets.size(), c.emitters);
    EXPECT_EQ(g_Particles.systemAssets.size(), c.systems);
    const bool reported = Output().find(std::string("Chunk ") + c.tag) != std::string::npos;
    // A zero name is the one damage that loads without a report. The std::string makes this a
    // comparison of text, not of pointers.
    EXPECT_EQ(reported, std::string(c.name) != "name_zero");
    // Whatever was read, a system made from it runs and draws no garbage.
    const int id = ParticleSystem_Create(ParticleSystemAsset_Get(0), -1, true, nullptr, -1);
    // There is nothing to compare here: the test passes by getting through the steps. With
    // system_count_huge the table is empty and index 0 has no asset, so the calls must cope with
    // that too.
    for (int i = 0; i < 3; ++i) ParticleSystem_UpdateOne(id);
}

// The offset 0xFFFFFFF0 also catches a bounds check that adds in 32 bits, since 0xFFFFFFF0 + 16
// wraps to 0 and would look in range.
INSTANTIATE_TEST_SUITE_P(Particles, DamagedChunks,
                         ::testing::Values(DamageCase{"emitter_count_huge", "PSEM", 4, 0x7FFFFFFF, 0, 1},
                                           DamageCase{"emitter_offset_past_end", "PSEM", 8, 0xFFFFFFF0, 1, 1},
                                           DamageCase{"system_count_huge", "PSYS", 4, 0x7FFFFFFF, 1, 0},
                                           DamageCase{"system_emitters_huge", "PSYS", 12 + 20, 0x7FFFFFFF, 1, 1},
                                           DamageCase{"name_zero", "PSEM", 12, 0, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
