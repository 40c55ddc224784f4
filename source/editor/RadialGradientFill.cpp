#include "editor/RadialGradientFill.h"

#include "editor/CachedDrawing.h"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define CORVESSA_GRADIENT_SSE2 1
#else
#define CORVESSA_GRADIENT_SSE2 0
#endif

namespace corvessa
{

namespace
{
// Rounds to the nearest integer, halves to even, as the vector code does.
int roundHalfEven (float x) noexcept
{
#if CORVESSA_GRADIENT_SSE2
    return _mm_cvtss_si32 (_mm_set_ss (x));
#else
    return (int) std::nearbyint (x);
#endif
}

// Where a pixel lies along the gradient, as the framework reckons it: the
// distance of the pixel's centre from the gradient's centre, in steps of the
// colour table, rounded half to even; from the gradient's radius on, the
// last entry.
struct GradientPlace
{
    float limit;    // the radius squared, in pixels
    float perPixel; // table steps per pixel of distance
    int last;       // the last table entry

    int indexAt (float u, float v) const noexcept
    {
        const float d2 = u * u + v * v;

        if (!(d2 < limit))
            return last;

        return juce::jlimit (0, last, roundHalfEven (std::sqrt (d2) * perPixel));
    }
};

// Where the pixels lie along `gradient`, whose table has `entries` colours,
// with `ppu` pixels to a unit.
GradientPlace placeAlong (const juce::ColourGradient& gradient, int entries, float ppu) noexcept
{
    const auto diff = gradient.point1 - gradient.point2;
    const float radius2 = diff.x * diff.x + diff.y * diff.y;
    return {radius2 * ppu * ppu, (float) (entries - 1) / (std::sqrt (radius2) * ppu), entries - 1};
}

bool isFiniteArea (juce::Rectangle<float> r) noexcept
{
    return std::isfinite (r.getX()) && std::isfinite (r.getY()) && std::isfinite (r.getWidth()) &&
           std::isfinite (r.getHeight());
}

// Blends `colour` over `pixel` as the framework's renderer blends a colour
// over a pixel it covers to `level`.
inline void blendIn (juce::PixelARGB& pixel, const juce::PixelARGB& colour, juce::uint8 level) noexcept
{
    if (level == 255)
        pixel.blend (colour);
    else if (level != 0)
        pixel.blend (colour, level);
}

// Writes the levels of an edge table's pixels, a byte each, into a plane of
// `width` bytes a row.
struct CoverWriter
{
    juce::uint8* plane;
    int width;
    juce::uint8* row = nullptr;

    void setEdgeTableYPos (int y) noexcept { row = plane + (size_t) y * (size_t) width; }
    void handleEdgeTablePixel (int x, int level) noexcept { row[x] = (juce::uint8) juce::jmin (level, 255); }
    void handleEdgeTablePixelFull (int x) noexcept { row[x] = 255; }
    void handleEdgeTableLine (int x, int count, int level) noexcept
    {
        std::memset (row + x, juce::jmin (level, 255), (size_t) count);
    }
    void handleEdgeTableLineFull (int x, int count) noexcept { std::memset (row + x, 255, (size_t) count); }
};

// Writes the gradient's colours of pixels [first, end) of one image row; `u0`
// is the horizontal offset of the row's pixel 0 from the centre, `v` the
// row's vertical offset.
void fillRow (juce::PixelARGB* row, int first, int end, float u0, float v, const GradientPlace& place,
              const juce::PixelARGB* table) noexcept
{
    int x = first;

#if CORVESSA_GRADIENT_SSE2
    const __m128 vv = _mm_set1_ps (v * v), limit = _mm_set1_ps (place.limit), perPixel = _mm_set1_ps (place.perPixel);
    const __m128i last = _mm_set1_epi32 (place.last), zero = _mm_setzero_si128();
    const __m128 four = _mm_set1_ps (4.0f);
    __m128 u = _mm_add_ps (_mm_set1_ps (u0 + (float) x), _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f));

    for (; x + 4 <= end; x += 4)
    {
        const __m128 d2 = _mm_add_ps (_mm_mul_ps (u, u), vv);
        // Rounds half to even under the default rounding mode, as the
        // framework's rounding does.
        __m128i index = _mm_cvtps_epi32 (_mm_mul_ps (_mm_sqrt_ps (d2), perPixel));
        const __m128i beyond =
            _mm_or_si128 (_mm_castps_si128 (_mm_cmpnlt_ps (d2, limit)), _mm_cmpgt_epi32 (index, last));
        index = _mm_or_si128 (_mm_andnot_si128 (beyond, index), _mm_and_si128 (beyond, last));
        index = _mm_andnot_si128 (_mm_cmplt_epi32 (index, zero), index);

        alignas (16) int indices[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (indices), index);
        row[x] = table[indices[0]];
        row[x + 1] = table[indices[1]];
        row[x + 2] = table[indices[2]];
        row[x + 3] = table[indices[3]];
        u = _mm_add_ps (u, four);
    }
#endif

    for (; x < end; ++x)
        row[x] = table[place.indexAt (u0 + (float) x, v)];
}
} // namespace

bool RadialGradientFill::isOwnFill (juce::Graphics& g, juce::Rectangle<float> area,
                                    const juce::ColourGradient& gradient)
{
    const auto p1 = gradient.point1, p2 = gradient.point2;
    const bool finite = std::isfinite (p1.x) && std::isfinite (p1.y) && std::isfinite (p2.x) && std::isfinite (p2.y) &&
                        isFiniteArea (area);

    return gradient.isRadial && gradient.getNumColours() >= 2 && finite && CachedDrawing::isPixelAligned (g);
}

void RadialGradientFill::fillEllipse (juce::Graphics& g, juce::Rectangle<float> area,
                                      const juce::ColourGradient& gradient)
{
    if (!isOwnFill (g, area, gradient))
    {
        g.setGradientFill (gradient);
        g.fillEllipse (area);
        return;
    }

    folded.clear();
    fill (g, area, gradient, {});
}

void RadialGradientFill::fillEllipseOver (juce::Graphics& g, juce::Rectangle<float> area,
                                          const juce::ColourGradient& gradient, juce::Colour beneathColour,
                                          juce::Rectangle<float> beneathArea)
{
    if (!isOwnFill (g, area, gradient) || !isFiniteArea (beneathArea))
    {
        g.setColour (beneathColour);
        g.fillEllipse (beneathArea);
        fillEllipse (g, area, gradient);
        return;
    }

    // Bands of whole units that both ellipses cover entirely, a unit inside
    // the gradient's ellipse on every side.
    folded.clear();
    constexpr int bandHeight = 4;
    const auto centre = area.getCentre();
    const float rx = area.getWidth() * 0.5f - 1.0f, ry = area.getHeight() * 0.5f - 1.0f;

    for (int top = (int) std::ceil (centre.y - ry); rx > 0.0f && ry > 0.0f && top < (int) (centre.y + ry);
         top += bandHeight)
    {
        const int bottom = juce::jmin (top + bandHeight, (int) (centre.y + ry));
        // The band's row farthest from the centre sets its width.
        const float dy = juce::jmax (std::abs ((float) top - centre.y), std::abs ((float) bottom - centre.y)) / ry;

        if (dy >= 1.0f)
            continue;

        const float half = rx * std::sqrt (1.0f - dy * dy);
        const int left = (int) std::ceil (centre.x - half), right = (int) std::floor (centre.x + half);
        const juce::Rectangle<int> band (left, top, right - left, bottom - top);

        if (!band.isEmpty() && beneathArea.contains (band.toFloat()))
            folded.add (band);
    }

    // The ellipse beneath with the bands cut out as holes (their edges lie
    // on whole pixels, so the cut leaves the ellipse's own edge as it was).
    // Excluding them from the clip instead would cost more than it saves.
    beneathShape.clear();
    beneathShape.setUsingNonZeroWinding (false);
    beneathShape.addEllipse (beneathArea);

    for (const auto& band : folded)
        beneathShape.addRectangle (band);

    g.setColour (beneathColour);
    g.fillPath (beneathShape);

    fill (g, area, gradient, beneathColour.getPixelARGB());
}

void RadialGradientFill::fill (juce::Graphics& g, juce::Rectangle<float> area, const juce::ColourGradient& gradient,
                               juce::PixelARGB beneath)
{
    const auto p1 = gradient.point1;
    const auto box = area.getSmallestIntegerContainer().expanded (1);
    const auto visible = g.getClipBounds().getIntersection (box);

    if (area.isEmpty() || visible.isEmpty())
        return;

    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int pixelsPerUnit = juce::jmax (1, juce::roundToInt (scale));
    prepareImage (box, pixelsPerUnit);
    const int entries = makeTable (gradient, scale, beneath, !folded.isEmpty());
    auto* const overBeneath = table + entries;
    const float ppu = (float) pixelsPerUnit;
    const auto place = placeAlong (gradient, entries, ppu);

    // Only the rows and columns that the clip lets show, and in each row only
    // the ellipse's span with a pixel to spare for its soft edge.
    const auto rows = ((visible - box.getPosition()) * pixelsPerUnit);
    const float cx = (area.getCentreX() - (float) box.getX()) * ppu,
                cy = (area.getCentreY() - (float) box.getY()) * ppu;
    const float rx = area.getWidth() * 0.5f * ppu, ry = area.getHeight() * 0.5f * ppu;
    // The framework takes each pixel's colour at its centre.
    const float u0 = ((float) box.getX() - p1.x) * ppu + 0.5f, v0 = ((float) box.getY() - p1.y) * ppu + 0.5f;

    const juce::Image::BitmapData pixels (colours, juce::Image::BitmapData::writeOnly);

    for (int y = rows.getY(); y < rows.getBottom(); ++y)
    {
        const float dy = juce::jmax (0.0f, std::abs ((float) y + 0.5f - cy) - 0.5f);

        if (dy >= ry + 1.0f)
            continue;

        const float half = dy < ry ? rx * std::sqrt (1.0f - (dy / ry) * (dy / ry)) : 0.0f;
        const int first = juce::jmax (rows.getX(), (int) std::floor (cx - half) - 1);
        const int end = juce::jmin (rows.getRight(), (int) std::ceil (cx + half) + 1);

        if (first >= end)
            continue;

        auto* row = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (y));
        const float v = v0 + (float) y;

        // In a folded band, the band's columns take the colours over what lies beneath.
        const int unitRow = box.getY() + y / pixelsPerUnit;
        int foldFirst = end, foldEnd = end;

        for (const auto& band : folded)
            if (unitRow >= band.getY() && unitRow < band.getBottom())
            {
                foldFirst = juce::jlimit (first, end, (band.getX() - box.getX()) * pixelsPerUnit);
                foldEnd = juce::jlimit (foldFirst, end, (band.getRight() - box.getX()) * pixelsPerUnit);
                break;
            }

        fillRow (row, first, foldFirst, u0, v, place, table);
        fillRow (row, foldFirst, foldEnd, u0, v, place, overBeneath);
        fillRow (row, foldEnd, end, u0, v, place, table);
    }

    drawWithin (g, area, box, ppu);
}

void RadialGradientFill::prepareImage (juce::Rectangle<int> box, int pixelsPerUnit)
{
    const int width = box.getWidth() * pixelsPerUnit, height = box.getHeight() * pixelsPerUnit;

    if (colours.getWidth() != width || colours.getHeight() != height)
        colours = juce::Image (juce::Image::ARGB, width, height, false);
}

int RadialGradientFill::makeTable (const juce::ColourGradient& gradient, float scale, juce::PixelARGB beneath,
                                   bool withBeneath)
{
    // The framework's table: three entries for each pixel of the gradient's
    // length on the screen, at most 256 between two colours. Its second half
    // holds the same colours blended over the colour beneath.
    const int entries = juce::jlimit (1, juce::jmax (1, (gradient.getNumColours() - 1) << 8),
                                      3 * (int) (gradient.point1 * scale).getDistanceFrom (gradient.point2 * scale));

    if (tableSize < 2 * entries)
    {
        table.malloc ((size_t) (2 * entries));
        tableSize = 2 * entries;
    }

    gradient.createLookupTable (table, entries);
    auto* const overBeneath = table + entries;

    if (withBeneath)
        for (int i = 0; i < entries; ++i)
        {
            overBeneath[i] = beneath;
            overBeneath[i].blend (table[i]);
        }

    return entries;
}

void RadialGradientFill::drawWithin (juce::Graphics& g, juce::Rectangle<float> ellipse, juce::Rectangle<int> box,
                                     float ppu)
{
    // The framework's coverage of the ellipse's edge, and its blending.
    const juce::Graphics::ScopedSaveState state (g);
    clipShape.clear();
    clipShape.addEllipse (ellipse);
    g.reduceClipRegion (clipShape);
    g.setOpacity (1.0f);
    g.drawImageTransformed (
        colours, juce::AffineTransform::scale (1.0f / ppu).translated ((float) box.getX(), (float) box.getY()));
}

} // namespace corvessa

namespace corvessa
{

bool RadialGradientFill::fillEllipseOverWithRings (juce::Graphics& g, juce::Rectangle<float> area,
                                                   const juce::ColourGradient& gradient, juce::Colour beneathColour,
                                                   juce::Rectangle<float> beneathArea, const std::vector<Ring>& rings)
{
    if (!isOwnFill (g, area, gradient) || !isFiniteArea (beneathArea) || !beneathArea.contains (area))
        return false;

    // Each ring whole inside the ellipse beneath, with a pixel to spare for
    // its soft edge.
    for (const auto& ring : rings)
        if (!isFiniteArea (ring.circle) || !std::isfinite (ring.thickness) || ring.thickness <= 0.0f ||
            ring.circle.getWidth() != ring.circle.getHeight() || ring.circle.getWidth() <= ring.thickness ||
            !beneathArea.reduced (1.0f).contains (ring.circle.expanded (ring.thickness * 0.5f)))
            return false;

    const auto box = beneathArea.getSmallestIntegerContainer().expanded (1);
    const auto visible = g.getClipBounds().getIntersection (box);

    if (visible.isEmpty())
        return true;

    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int pixelsPerUnit = juce::jmax (1, juce::roundToInt (scale));
    const float ppu = (float) pixelsPerUnit;
    prepareImage (box, pixelsPerUnit);
    updateCover (box, pixelsPerUnit, area, beneathArea, rings);

    const auto beneath = beneathColour.getPixelARGB();
    const int entries = makeTable (gradient, scale, beneath, true);
    const auto* const overBeneath = table + entries;
    const auto place = placeAlong (gradient, entries, ppu);
    const float u0 = ((float) box.getX() - gradient.point1.x) * ppu + 0.5f,
                v0 = ((float) box.getY() - gradient.point1.y) * ppu + 0.5f;

    ringColours.clear();

    for (const auto& ring : rings)
        ringColours.push_back (ring.colour.getPixelARGB());

    const auto rows = (visible - box.getPosition()) * pixelsPerUnit;
    const juce::Image::BitmapData pixels (colours, juce::Image::BitmapData::writeOnly);

    for (int y = rows.getY(); y < rows.getBottom(); ++y)
    {
        auto* row = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (y));
        const float v = v0 + (float) y;
        const auto clipped = [&rows] (Cover::Span span) {
            return Cover::Span{juce::jmax (span.first, rows.getX()), juce::jmin (span.end, rows.getRight())};
        };

        // Beneath alone, then the gradient over it where it covers whole
        // pixels, then each pixel partly covered or under a ring composed
        // layer by layer as the screen would blend them.
        const auto beneathSpan = clipped (cover.beneathRows[(size_t) y]);
        auto areaSpan = clipped (cover.areaRows[(size_t) y]);

        if (areaSpan.first >= areaSpan.end)
            areaSpan = {beneathSpan.end, beneathSpan.end};

        std::fill (row + beneathSpan.first, row + juce::jmax (beneathSpan.first, areaSpan.first), beneath);
        std::fill (row + juce::jmin (beneathSpan.end, areaSpan.end), row + beneathSpan.end, beneath);
        fillRow (row, areaSpan.first, areaSpan.end, u0, v, place, overBeneath);

        // Where the gradient's edge covers pixels in part, it goes over the
        // colour beneath by its level; then each ring over what lies there.
        const size_t rowStart = (size_t) y * (size_t) cover.width;

        for (size_t layer = 0; layer < cover.layerRows.size(); ++layer)
        {
            const auto* levels = (layer == 0 ? cover.area8 : cover.rings[layer - 1]).data() + rowStart;

            for (const auto& layerSpan : cover.layerRows[layer][(size_t) y])
            {
                const auto span = clipped (layerSpan);

                for (int x = span.first; x < span.end; ++x)
                {
                    if (layer == 0)
                    {
                        row[x] = beneath;
                        blendIn (row[x], table[place.indexAt (u0 + (float) x, v)], levels[x]);
                    }
                    else
                    {
                        blendIn (row[x], ringColours[layer - 1], levels[x]);
                    }
                }
            }
        }
    }

    drawWithin (g, beneathArea, box, ppu);
    return true;
}

void RadialGradientFill::updateCover (juce::Rectangle<int> box, int pixelsPerUnit, juce::Rectangle<float> area,
                                      juce::Rectangle<float> beneathArea, const std::vector<Ring>& rings)
{
    std::vector<juce::Rectangle<float>> ringShapes;

    for (const auto& ring : rings)
        ringShapes.push_back ({ring.circle.getX(), ring.circle.getY(), ring.circle.getWidth(), ring.thickness});

    if (cover.box == box && cover.pixelsPerUnit == pixelsPerUnit && cover.area == area &&
        cover.beneathArea == beneathArea && cover.ringShapes == ringShapes)
        return;

    const int width = box.getWidth() * pixelsPerUnit, height = box.getHeight() * pixelsPerUnit;
    const juce::Rectangle<int> bounds (0, 0, width, height);
    // The same place in pixels as on the screen, but for a whole number of
    // pixels: the framework's rasteriser gives the same levels there.
    const auto toPixels =
        juce::AffineTransform::translation ((float) -box.getX(), (float) -box.getY()).scaled ((float) pixelsPerUnit);
    const auto levelsOf = [&] (const juce::Path& shape)
    {
        std::vector<juce::uint8> levels ((size_t) width * (size_t) height, 0);
        CoverWriter writer{levels.data(), width};
        juce::EdgeTable (bounds, shape, toPixels).iterate (writer);
        return levels;
    };

    juce::Path shape;
    shape.addEllipse (beneathArea);
    const auto beneathLevels = levelsOf (shape);
    shape.clear();
    shape.addEllipse (area);
    cover.area8 = levelsOf (shape);
    cover.rings.clear();

    for (const auto& ring : rings)
    {
        // The outline as Graphics::drawEllipse makes it for a circle.
        shape.clear();
        shape.addEllipse (ring.circle.expanded (ring.thickness * 0.5f));
        shape.addEllipse (ring.circle.reduced (ring.thickness * 0.5f));
        shape.setUsingNonZeroWinding (false);
        cover.rings.push_back (levelsOf (shape));
        shape.setUsingNonZeroWinding (true);
    }

    cover.beneathRows.assign ((size_t) height, {0, 0});
    cover.areaRows.assign ((size_t) height, {0, 0});
    cover.layerRows.assign (rings.size() + 1, std::vector<std::vector<Cover::Span>> ((size_t) height));

    for (int y = 0; y < height; ++y)
    {
        const size_t rowStart = (size_t) y * (size_t) width;
        const auto spanOf = [width] (const juce::uint8* levels)
        {
            int first = 0, end = width;

            while (first < end && levels[first] == 0)
                ++first;

            while (end > first && levels[end - 1] == 0)
                --end;

            return Cover::Span{first, end};
        };

        cover.beneathRows[(size_t) y] = spanOf (beneathLevels.data() + rowStart);
        cover.areaRows[(size_t) y] = spanOf (cover.area8.data() + rowStart);

        // Each layer's runs of pixels in this row: the gradient's where it
        // covers them in part, a ring's where it covers them at all.
        for (size_t layer = 0; layer < cover.layerRows.size(); ++layer)
        {
            const auto* levels = (layer == 0 ? cover.area8 : cover.rings[layer - 1]).data() + rowStart;
            auto& runs = cover.layerRows[layer][(size_t) y];

            for (int x = 0; x < width; ++x)
            {
                if (levels[x] == 0 || (layer == 0 && levels[x] == 255))
                    continue;

                if (!runs.empty() && runs.back().end == x)
                    ++runs.back().end;
                else
                    runs.push_back ({x, x + 1});
            }
        }
    }

    cover.box = box;
    cover.pixelsPerUnit = pixelsPerUnit;
    cover.area = area;
    cover.beneathArea = beneathArea;
    cover.ringShapes = std::move (ringShapes);
    cover.width = width;
}

} // namespace corvessa
