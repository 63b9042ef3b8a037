// The feature layers' function on rays aimed at surfaces whose albedo and
// normal are known: the floor, the lamp (an emitter, clamped), the lettering's
// gold part and its mirror part, which must show what it reflects.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/shaders/shaderProbe.h"
#include "tools/denoise/denoiseShaders.h"

namespace {

using probe::Vec3;
using probe::Vec4;

// Case inputs: origin, direction. Rows: albedo, normal, (distance, hits,
// smoke), (segment, material).
const std::string featuresMain = std::string(featuresFunctionSource) +
                                 "void main(){\n"
                                 "    vec4 a,n;\n"
                                 "    ivec2 g;\n"
                                 "    float k;\n"
                                 "    ft(arg(0).xyz,normalize(arg(1).xyz),a,n,g,k);\n"
                                 "    c=arg(2).x==0?a.xyz:arg(2).x==1?n.xyz:arg(2).x==2?vec3(a.w,n.w,k):vec3(g,0);\n"
                                 "}\n";

struct Ray {
    const char* what;
    Vec3 origin, direction;
    Vec3 albedo, normal;
    float distance;
    int segment, material; // of the surface found
};

// A point of the lettering slab's local frame (x along the slab, y up, z out
// of its face) in world coordinates, and a local direction likewise.
Vec3 slabPoint(float x, float y, float z)
{
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    return {-4.8f + c * x - s * z, -1.245f + y, 4.8f + s * x + c * z};
}
Vec3 slabDirection(float x, float y, float z)
{
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    return {c * x - s * z, y, s * x + c * z};
}

class Features : public testing::Test {
protected:
    void SetUp() override
    {
        if (!probe::ready())
            GTEST_SKIP() << "no GL context";
        // The lettering solid everywhere: the slab is a whole box, mirror on
        // the left of local x 0.01, gold on the right.
        probe::setLettering(probe::uniformTexture(64, 0), 64);
    }
    void TearDown() override { probe::resetTextures(); }
};

TEST_F(Features, AlbedoNormalAndDistanceOfKnownSurfaces)
{
    // The slab's face is 0.0105 out from its middle; the rays start 0.5 out.
    const float toFace = 0.5f - 0.0105f;
    const Ray rays[] = {
        {"floor", {0, -1, 0}, {0, -1, 0}, {0.7f, 0.5f, 0.5f}, {0, 1, 0}, 2.7f, 0, 1},
        {"lamp, clamped from (2, 2, 0)", {-4.5f, 0.5f, 4.5f}, {0, -1, 0}, {1, 1, 0}, {0, 1, 0}, 0.3f, 0, 10},
        {"gold lettering", slabPoint(0.1f, 0.2f, 0.5f), slabDirection(0, 0, -1), {0.75f, 0.65f, 0.17f},
         slabDirection(0, 0, 1), toFace, 0, 5},
        // The mirror shows a window of the far wall, with the light shell
        // (white, facing -z) behind it, not its own face; the distance stays
        // the mirror's.
        {"mirror lettering, followed to the light", slabPoint(-0.1f, 0.2f, 0.5f), slabDirection(0, 0, -1),
         {1, 1, 1}, {0, 0, -1}, toFace, 1, 0},
    };
    for (const Ray& ray : rays) {
        std::vector<std::vector<Vec4>> cases;
        for (float row : {0.0f, 1.0f, 2.0f, 3.0f})
            cases.push_back({Vec4{ray.origin[0], ray.origin[1], ray.origin[2], 0},
                             Vec4{ray.direction[0], ray.direction[1], ray.direction[2], 0}, Vec4{row, 0, 0, 0}});
        const auto got = probe::run(featuresMain, cases);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(got[0][i], ray.albedo[i], 1e-4) << ray.what << ": albedo " << i;
            // The slab's field leans its face's normal by about 2 degrees.
            EXPECT_NEAR(got[1][i], ray.normal[i], 0.05) << ray.what << ": normal " << i;
        }
        EXPECT_NEAR(got[2][0], ray.distance, 2e-3) << ray.what << ": distance";
        EXPECT_EQ(got[2][1], 1.0f) << ray.what << ": a surface was found";
        EXPECT_EQ(got[2][2], 0.0f) << ray.what << ": no smoke on the way";
        EXPECT_EQ(got[3][0], float(ray.segment)) << ray.what << ": segment";
        EXPECT_EQ(got[3][1], float(ray.material)) << ray.what << ": material";
    }
}

} // namespace
