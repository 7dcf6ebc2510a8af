#include "apps/vexa/Picture.h"

#include "tests/apps/vexa/PictureTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace picturetest;

namespace
{

const EPictureView kAllViews[] = {EPictureView::Front, EPictureView::Back, EPictureView::Left,
                                  EPictureView::Right, EPictureView::Top,  EPictureView::Bottom,
                                  EPictureView::Iso};

} // namespace

TEST(PictureRender, BoxIsCentredAndFramedInEveryView)
{
    // The framed box takes 90% of the picture along whichever way it fills first, so its
    // projected outline (which for a box is its silhouette) must come out at that size,
    // centred, in pictures wider than tall, taller than wide and square.
    const QX_Mesh box = SharpBox();
    const struct
    {
        int width, height;
    } sizes[] = {{400, 300}, {300, 400}, {256, 256}};
    for (EPictureView view : kAllViews)
        for (const auto& size : sizes)
        {
            SCOPED_TRACE(std::string(PictureViewName(view)) + " " + std::to_string(size.width) +
                         " x " + std::to_string(size.height));
            CPictureOptions options;
            options.width = size.width;
            options.height = size.height;
            options.view = view;
            const CPicture picture = Render({{&box}}, options);
            ASSERT_EQ(picture.width, size.width);
            ASSERT_EQ(picture.height, size.height);
            const CCoverage covered = Coverage(picture, options.background);
            ASSERT_GT(covered.count, 0) << "nothing drawn";
            EXPECT_NEAR(covered.CentreX(), size.width / 2.0, 1.5) << "not centred across";
            EXPECT_NEAR(covered.CentreY(), size.height / 2.0, 1.5) << "not centred down";
            const double fill = std::max(double(covered.Width()) / size.width,
                                         double(covered.Height()) / size.height);
            EXPECT_GT(fill, 0.88) << "framed too loosely";
            EXPECT_LT(fill, 0.92) << "framed too tightly";
        }
}

TEST(PictureRender, FrameOptionFramesOnlyTheGivenBox)
{
    // A second box far to the right: framing the first box alone must give the very picture
    // of that box alone, and the default framing must take in both.
    const QX_Mesh box = SharpBox();
    CPictureOptions options;
    options.width = 320;
    options.height = 240;
    options.view = EPictureView::Front;
    const std::vector<CPictureItem> both = {{&box}, {&box, Translation(10, 0, 0)}};

    const CPicture alone = Render({{&box}}, options);
    CPictureOptions framed = options;
    framed.frame = UnitBoxBounds();
    EXPECT_EQ(Render(both, framed).rgba, alone.rgba);

    const CPicture whole = Render(both, options);
    const CCoverage all = Coverage(whole, options.background);
    EXPECT_NEAR(all.Width(), 0.9 * options.width, 2.0) << "the default frame is all items";
    EXPECT_LT(all.Height(), options.height / 4) << "two unit boxes 11 units across";

    // Frames that cannot be framed fall back to all items.
    for (const CPictureBox& unusable : {CPictureBox{}, CPictureBox{{0, 0, 0}, {INFINITY, 1, 1}},
                                        CPictureBox{{NAN, 0, 0}, {1, 1, 1}}})
    {
        CPictureOptions fallback = options;
        fallback.frame = unusable;
        EXPECT_EQ(Render(both, fallback).rgba, whole.rgba);
    }
}

TEST(PictureRender, NamedViewsShowTheSidesTheyFace)
{
    // A grey centre box with a red box along +x, a green one along +y and a blue one along
    // +z, each two units out. Every view must show each marker on its own side of the centre
    // (x right, y down in the picture), or hide it behind the larger centre box when it
    // lies straight behind, or show it over the centre when it lies straight in front.
    const QX_Mesh box = SharpBox();
    const QX_Xform centre = Translation(-0.6, -0.6, -0.6) * Scale(1.2, 1.2, 1.2);
    const QX_Xform toCentre = Translation(-0.5, -0.5, -0.5);
    const std::vector<CPictureItem> items = {
        {&box, centre, QX_Color(150, 150, 150)},
        {&box, Translation(2, 0, 0) * toCentre, QX_Color(230, 30, 30)},
        {&box, Translation(0, 2, 0) * toCentre, QX_Color(30, 200, 30)},
        {&box, Translation(0, 0, 2) * toCentre, QX_Color(30, 30, 230)},
    };
    // 'h' for hidden; otherwise the signs of the marker's offset from the centre.
    struct Place
    {
        char visible;
        int dx, dy;
    };
    const Place hidden{'h', 0, 0};
    const struct
    {
        EPictureView view;
        Place red, green, blue;
    } cases[] = {
        {EPictureView::Front, {'v', 1, 0}, hidden, {'v', 0, -1}},
        {EPictureView::Back, {'v', -1, 0}, {'v', 0, 0}, {'v', 0, -1}},
        {EPictureView::Left, hidden, {'v', -1, 0}, {'v', 0, -1}},
        {EPictureView::Right, {'v', 0, 0}, {'v', 1, 0}, {'v', 0, -1}},
        {EPictureView::Top, {'v', 1, 0}, {'v', 0, -1}, {'v', 0, 0}},
        {EPictureView::Bottom, {'v', 1, 0}, {'v', 0, 1}, hidden},
        {EPictureView::Iso, {'v', 1, 1}, {'v', 1, -1}, {'v', 0, -1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(PictureViewName(c.view));
        CPictureOptions options;
        options.width = options.height = 300;
        options.view = c.view;
        options.frame = CPictureBox{{-3, -3, -3}, {3, 3, 3}};
        const CPicture picture = Render(items, options);
        // channel: which of red, green, blue dominates the marker's pixels.
        const auto check = [&](int channel, const Place& place, const char* name)
        {
            double sumX = 0, sumY = 0;
            int count = 0;
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x)
                {
                    const uint8_t* p = picture.Pixel(x, y);
                    const int others = std::max(p[(channel + 1) % 3], p[(channel + 2) % 3]);
                    if (p[channel] > others + 60)
                        sumX += x + 0.5, sumY += y + 0.5, ++count;
                }
            if (place.visible == 'h')
            {
                EXPECT_EQ(count, 0) << name << " should be hidden behind the centre box";
                return;
            }
            ASSERT_GT(count, 100) << name << " should be visible";
            const double dx = sumX / count - picture.width / 2.0;
            const double dy = sumY / count - picture.height / 2.0;
            const auto sign = [](double d) { return d > 10 ? 1 : d < -10 ? -1 : 0; };
            EXPECT_EQ(sign(dx), place.dx) << name << " across, offset " << dx;
            EXPECT_EQ(sign(dy), place.dy) << name << " down, offset " << dy;
        };
        check(0, c.red, "red (+x)");
        check(1, c.green, "green (+y)");
        check(2, c.blue, "blue (+z)");
    }
}

TEST(PictureRender, SoftenedEdgeShowsAHighlightBandWhereTheSharpEdgeShowsAStep)
{
    // Along a pixel line from the middle of the top face across the top-front edge to the
    // middle of the front face: the sharp box goes from one flat shade to the other within a
    // pixel or two, never brighter than the brighter face; the rounded edge of the softened
    // box turns its normals through the key light's highlight and shows a band clearly
    // brighter than both faces.
    const QX_Mesh sharp = SharpBox(), softened = SoftenedBox();
    CPictureOptions options;
    options.width = 400;
    options.height = 400;
    options.view = EPictureView::Iso;
    options.frame = UnitBoxBounds();
    const CPictureCamera camera({}, options);
    const QX_3dPoint from = camera.ToPixel({0.5, 0.5, 1.0}), to = camera.ToPixel({0.5, 0.0, 0.5});

    const std::vector<double> step = Profile(Render({{&sharp}}, options), from, to);
    const std::vector<double> band = Profile(Render({{&softened}}, options), from, to);
    ASSERT_GT(step.size(), 50u);

    const double top = step.front(), front = step.back();
    EXPECT_GT(std::abs(top - front), 12) << "the two faces should differ in shade";
    const double brighter = std::max(top, front);
    EXPECT_LE(*std::max_element(step.begin(), step.end()), brighter + 2)
        << "no band on a sharp edge";
    int between = 0;
    for (double v : step)
        between += v > std::min(top, front) + 2 && v < brighter - 2 ? 1 : 0;
    EXPECT_LE(between, 3) << "a sharp edge changes shade within a few pixels";

    EXPECT_NEAR(band.front(), top, 2) << "the softened top face away from its edge";
    EXPECT_NEAR(band.back(), front, 2) << "the softened front face away from its edge";
    EXPECT_GT(*std::max_element(band.begin(), band.end()), brighter + 25)
        << "the rounded edge should catch a highlight";
}

TEST(PictureRender, MeshWithoutNormalsIsDrawnWithFlatFaces)
{
    // A welded box without normals must look like the box with split (face) normals; given
    // averaged vertex normals instead, the same welded box is shaded smoothly and does not.
    const QX_Mesh split = SharpBox(), welded = WeldedBox();
    QX_Mesh smooth = WeldedBox();
    ASSERT_TRUE(smooth.ComputeVertexNormals());
    CPictureOptions options;
    options.width = options.height = 200;

    const CPicture reference = Render({{&split}}, options);
    const auto differing = [&](const CPicture& picture)
    {
        int count = 0;
        for (size_t i = 0; i < picture.rgba.size(); ++i)
            count += std::abs(picture.rgba[i] - reference.rgba[i]) > 3 ? 1 : 0;
        return count;
    };
    EXPECT_LT(differing(Render({{&welded}}, options)), 20) << "flat faces from a normal-less mesh";
    EXPECT_GT(differing(Render({{&smooth}}, options)), 2000) << "vertex normals are used";
}

TEST(PictureRender, BothSidesOfAFaceAreLit)
{
    // One square seen from above, once facing the viewer and once turned away (reversed
    // winding and normal): meshes of CAD parts are not always closed, so both must be drawn
    // and lit alike.
    QX_Mesh up, down;
    for (QX_Mesh* mesh : {&up, &down})
    {
        const float nz = mesh == &up ? 1.0f : -1.0f;
        for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}})
            enginetest::AddVertex(*mesh, {float(x), float(y), 0}, {0, 0, nz});
    }
    up.m_faces.Append(enginetest::Face(0, 1, 2, 3));
    down.m_faces.Append(enginetest::Face(0, 3, 2, 1));
    CPictureOptions options;
    options.width = options.height = 100;
    options.view = EPictureView::Top;
    const CPicture facing = Render({{&up}}, options), away = Render({{&down}}, options);
    EXPECT_GT(Coverage(away, options.background).count, 7000);
    EXPECT_EQ(facing.rgba, away.rgba);
}

TEST(PictureRender, EdgesShowWithWireframeAndOnSelectedItems)
{
    const QX_Mesh box = SharpBox();
    const struct
    {
        bool wireframe, selected;
        bool dark, yellow;
    } cases[] = {
        {false, false, false, false},
        {true, false, true, false},
        {false, true, false, true},
        {true, true, false, true}, // the selection colour wins on a selected item
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string("wireframe ") + (c.wireframe ? "on" : "off") + ", " +
                     (c.selected ? "selected" : "not selected"));
        CPictureOptions options;
        options.width = options.height = 200;
        options.wireframe = c.wireframe;
        CPictureItem item{&box};
        item.selected = c.selected;
        CPicture picture;
        const CPictureResult result = RenderPicture({&item, 1}, options, picture);
        ASSERT_TRUE(result.ok) << result.error;
        int dark = 0, yellow = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
            {
                const uint8_t* p = picture.Pixel(x, y);
                dark += Luma(picture, x, y) < 75 ? 1 : 0;
                yellow += p[0] > 200 && p[1] > 150 && p[2] < 110 ? 1 : 0;
            }
        EXPECT_EQ(dark > 100, c.dark) << dark << " dark pixels";
        EXPECT_EQ(yellow > 100, c.yellow) << yellow << " yellow pixels";
        EXPECT_EQ(result.lines > 0, c.wireframe || c.selected);
        EXPECT_EQ(result.triangles, 12);
    }
}

TEST(PictureRender, AMeshPlacedTwiceIsDrawnTwice)
{
    // One mesh under two transforms gives the picture of two copies of it.
    const QX_Mesh box = SharpBox(), copy = SharpBox();
    CPictureOptions options;
    options.width = 300;
    options.height = 200;
    const QX_Xform beside = Translation(2, 0, 0);
    CPicture shared;
    const CPictureResult result =
        RenderPicture(std::vector<CPictureItem>{{&box}, {&box, beside}}, options, shared);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.triangles, 24);
    EXPECT_EQ(shared.rgba, Render({{&box}, {&copy, beside}}, options).rgba);
}

TEST(PictureRender, FacesNamingMissingVerticesAreLeftOutWithAWarning)
{
    QX_Mesh broken = SharpBox();
    broken.m_faces.Append(enginetest::Face(0, 1, 2, 99));
    broken.m_faces.Append(enginetest::Face(-1, 1, 2, 2));
    const QX_Mesh box = SharpBox();
    CPictureOptions options;
    options.width = options.height = 100;
    CPicture picture;
    const CPictureResult result =
        RenderPicture(std::vector<CPictureItem>{{&box}, {&broken}}, options, picture);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.triangles, 24);
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_EQ(result.warnings[0],
              "item 1: 2 faces name a vertex outside the mesh and are not drawn");
    EXPECT_EQ(picture.rgba, Render({{&box}, {&box}}, options).rgba);
}

TEST(PictureRender, NothingToDrawGivesTheBackground)
{
    const QX_Mesh empty;
    const std::vector<std::vector<CPictureItem>> scenes = {{}, {{nullptr}}, {{&empty}}};
    for (const auto& items : scenes)
    {
        CPictureOptions options;
        options.width = 64;
        options.height = 48;
        options.background = QX_Color(12, 130, 250);
        const CPicture picture = Render(items, options);
        ASSERT_EQ(picture.rgba.size(), 64u * 48u * 4u);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
            {
                const uint8_t* p = picture.Pixel(x, y);
                ASSERT_TRUE(p[0] == 12 && p[1] == 130 && p[2] == 250 && p[3] == 255)
                    << "pixel " << x << ", " << y;
            }
    }
}

TEST(PictureRender, SizesOutOfRangeAreRefused)
{
    const QX_Mesh box = SharpBox();
    const std::vector<CPictureItem> items = {{&box}};
    const struct
    {
        int width, height;
    } cases[] = {{0, 10}, {10, 0}, {-5, 10}, {kMaxPictureSide + 1, 10}, {10, INT32_MAX}};
    for (const auto& c : cases)
    {
        CPictureOptions options;
        options.width = c.width;
        options.height = c.height;
        CPicture picture;
        picture.width = 1; // replaced whole, even on failure
        const CPictureResult result = RenderPicture(items, options, picture);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, "picture size " + std::to_string(c.width) + " x " +
                                    std::to_string(c.height) +
                                    " is out of range: width and height must be 1 to " +
                                    std::to_string(kMaxPictureSide) + " pixels");
        EXPECT_EQ(picture.width, 0);
        EXPECT_TRUE(picture.rgba.empty());
    }
}

TEST(PictureRender, PicturesFromSeveralThreadsTakeTurns)
{
    // The one context serves every thread in turn; each picture must be the one a single
    // thread makes.
    const QX_Mesh softened = SoftenedBox();
    CPictureOptions options;
    options.width = options.height = 120;
    options.wireframe = true;
    const CPicture expected = Render({{&softened}}, options);
    std::vector<CPicture> pictures(4);
    std::vector<CPictureResult> results(4);
    std::vector<std::thread> threads;
    const CPictureItem item{&softened};
    for (size_t k = 0; k < pictures.size(); ++k)
        threads.emplace_back(
            [&, k] {
                results[k] = RenderPicture({&item, 1}, options, pictures[k]);
            });
    for (std::thread& thread : threads)
        thread.join();
    for (size_t k = 0; k < pictures.size(); ++k)
    {
        EXPECT_TRUE(results[k].ok) << results[k].error;
        EXPECT_EQ(pictures[k].rgba, expected.rgba) << "thread " << k;
    }
}

TEST(PictureCamera, MapsTheFramedBoxOntoThePicture)
{
    // The frame's centre is the picture's centre; depth runs from about 0 at the corner
    // nearest the viewer to about 1 at the farthest.
    const struct
    {
        EPictureView view;
        QX_3dPoint nearest, farthest;
    } cases[] = {
        {EPictureView::Front, {0, 0, 0}, {0, 2, 0}}, {EPictureView::Back, {0, 2, 0}, {0, 0, 0}},
        {EPictureView::Left, {0, 0, 0}, {2, 0, 0}},  {EPictureView::Right, {2, 0, 0}, {0, 0, 0}},
        {EPictureView::Top, {0, 0, 2}, {0, 0, 0}},   {EPictureView::Bottom, {0, 0, 0}, {0, 0, 2}},
        {EPictureView::Iso, {2, 0, 2}, {0, 2, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(PictureViewName(c.view));
        CPictureOptions options;
        options.width = 640;
        options.height = 480;
        options.view = c.view;
        options.frame = CPictureBox{{0, 0, 0}, {2, 2, 2}};
        const CPictureCamera camera({}, options);
        const QX_3dPoint centre = camera.ToPixel({1, 1, 1});
        EXPECT_NEAR(centre.x, 320, 1e-9);
        EXPECT_NEAR(centre.y, 240, 1e-9);
        EXPECT_NEAR(camera.ToPixel(c.nearest).z, 0.0, 0.02);
        EXPECT_NEAR(camera.ToPixel(c.farthest).z, 1.0, 0.02);
    }
}

TEST(PictureCamera, UnitBoxProjectsAsExpectedInTheFrontView)
{
    // Front view of the unit box in a square picture: x to the right, z up, the box 90% of
    // the picture wide.
    CPictureOptions options;
    options.width = options.height = 100;
    options.view = EPictureView::Front;
    options.frame = UnitBoxBounds();
    const CPictureCamera camera({}, options);
    const QX_3dPoint lowLeft = camera.ToPixel({0, 0, 0}), highRight = camera.ToPixel({1, 0, 1});
    EXPECT_NEAR(lowLeft.x, 5, 1e-9);
    EXPECT_NEAR(lowLeft.y, 95, 1e-9);
    EXPECT_NEAR(highRight.x, 95, 1e-9);
    EXPECT_NEAR(highRight.y, 5, 1e-9);
}

TEST(PictureCamera, PointsAndFlatBoxesAreFramedAtTheItemsSize)
{
    // A frame of one point would divide by zero; it takes the size of the items' bounds (or
    // one unit without items) around the point instead.
    const QX_Mesh box = SharpBox();
    const CPictureItem items[] = {{&box, Scale(4, 4, 4)}};
    CPictureOptions options;
    options.width = options.height = 100;
    options.view = EPictureView::Top;
    options.frame = CPictureBox{{2, 2, 2}, {2, 2, 2}};
    const CPictureCamera camera(items, options);
    const QX_3dPoint centre = camera.ToPixel({2, 2, 2});
    EXPECT_NEAR(centre.x, 50, 1e-9);
    EXPECT_NEAR(centre.y, 50, 1e-9);
    // half the items' diagonal, 2 sqrt(3), spans 45 pixels
    EXPECT_NEAR(camera.ToPixel({2 + 2 * std::sqrt(3.0), 2, 2}).x, 95, 1e-9);

    const CPictureCamera empty({}, CPictureOptions{100, 100, EPictureView::Top, options.frame});
    EXPECT_NEAR(empty.ToPixel({3, 2, 2}).x, 95, 1e-9);
}

TEST(PictureView, NamesReadBackIgnoringCase)
{
    for (EPictureView view : kAllViews)
    {
        std::string name = PictureViewName(view);
        EPictureView read = view == EPictureView::Iso ? EPictureView::Front : EPictureView::Iso;
        ASSERT_TRUE(PictureViewFromName(name, read)) << name;
        EXPECT_EQ(read, view);
        std::transform(name.begin(), name.end(), name.begin(), ::toupper);
        ASSERT_TRUE(PictureViewFromName(name, read)) << name;
        EXPECT_EQ(read, view);
    }
    EPictureView untouched = EPictureView::Top;
    for (const char* bad : {"", "fron", "fronts", "isometric", " top", "perspective"})
        EXPECT_FALSE(PictureViewFromName(bad, untouched)) << bad;
    EXPECT_EQ(untouched, EPictureView::Top);
}
