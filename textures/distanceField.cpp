// Exact Euclidean distance transform of the lettering bitmap: squared distance
// to the nearest black pixel, capped at 255, computed separably with the lower
// envelope of parabolas (Felzenszwalb and Huttenlocher), one column pass then
// one row pass.
//
// Two things keep it fast without changing a value. Columns are gathered
// sixteen at a time, so the column pass reads whole cache lines of the grid
// instead of one float from every 4096-byte row. And a line whose values are
// all 255 is left as it is: with equal heights every parabola is lowest at
// its own position (the boundaries fall exactly halfway between), so the
// envelope gives the line back unchanged. Most of the bitmap is such lines.
#include "textures/letteringTexture.h"

#include <string.h>

float dtGrid[1024 * 1024];
float dtIn[1024];
float dtOut[1024];
int dtSite[1024];
float dtBound[1025];

namespace {

const int side = 1024;
const float farValue = 255.0f;

// Columns gathered per block; 16 floats are one 64-byte cache line.
const int blockColumns = 16;
float columnBlock[blockColumns * side];
// Whether a column holds a lettering pixel (a 0) after the threshold.
bool columnHasLettering[side];

// Where parabolas at v (height fv) and q (height fq) cross.
float crossing(int q, float fq, int v, float fv)
{
    return ((fq + (float)(q * q)) - (fv + (float)(v * v))) / ((float)q * 2.0f - (float)v * 2.0f);
}

bool rowIsAllFar(int y)
{
    const float* row = dtGrid + y * side;
    bool allFar = true;
    for (int i = 0; i < side; ++i)
        allFar = allFar && row[i] == farValue;
    return allFar;
}

// Columns x0 ... x0 + 15: gathered into columnBlock, transformed where they
// hold lettering (the others are all 255) and scattered back.
void columnBlockPass(int x0)
{
    bool any = false;
    for (int j = 0; j < blockColumns; ++j)
        any = any || columnHasLettering[x0 + j];
    if (!any)
        return;
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < blockColumns; ++j)
            columnBlock[j * side + i] = dtGrid[i * side + x0 + j];
    for (int j = 0; j < blockColumns; ++j) {
        if (!columnHasLettering[x0 + j])
            continue;
        memcpy(dtIn, columnBlock + j * side, sizeof dtIn);
        lowerEnvelope1D(side);
        memcpy(columnBlock + j * side, dtOut, sizeof dtOut);
    }
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < blockColumns; ++j)
            dtGrid[i * side + x0 + j] = columnBlock[j * side + i];
}

} // namespace

void lowerEnvelope1D(int n)
{
    if (n <= 0)
        return;
    if (n > side)
        n = side; // the line buffers hold one 1024-pixel line

    int k = 0;
    dtSite[0] = 0;
    dtBound[0] = -1e20f;
    dtBound[1] = 1e20f;
    for (int q = 1; q < n; ++q) {
        float s = crossing(q, dtIn[q], dtSite[k], dtIn[dtSite[k]]);
        // Equality pops too: that parabola would be lowest over an empty stretch.
        while (s <= dtBound[k]) {
            --k;
            s = crossing(q, dtIn[q], dtSite[k], dtIn[dtSite[k]]);
        }
        ++k;
        dtSite[k] = q;
        dtBound[k] = s;
        dtBound[k + 1] = 1e20f;
    }

    k = 0;
    for (int q = 0; q < n; ++q) {
        while (dtBound[k + 1] < (float)q)
            ++k;
        const int offset = q - dtSite[k];
        dtOut[q] = (float)(offset * offset) + dtIn[dtSite[k]];
    }
}

void loadColumn(int x)
{
    for (int i = 0; i < side; ++i)
        dtIn[i] = dtGrid[i * side + x];
}

void storeColumn(int x)
{
    for (int i = 0; i < side; ++i)
        dtGrid[i * side + x] = dtOut[i];
}

void loadRow(int y)
{
    for (int i = 0; i < side; ++i)
        dtIn[i] = dtGrid[y * side + i];
}

void storeRow(int y)
{
    for (int i = 0; i < side; ++i)
        dtGrid[y * side + i] = dtOut[i];
}

void distanceField(void* bits)
{
    if (bits == nullptr)
        return;
    unsigned char* pixels = (unsigned char*)bits;

    // Only wholly black pixels (first byte 0) are lettering; grey edges are not.
    for (int x = 0; x < side; ++x)
        columnHasLettering[x] = false;
    for (int i = 0; i < side * side; ++i) {
        const bool lettering = pixels[i * 4] == 0;
        dtGrid[i] = lettering ? 0.0f : farValue;
        columnHasLettering[i % side] = columnHasLettering[i % side] || lettering;
    }

    for (int x = 0; x < side; x += blockColumns)
        columnBlockPass(x);
    for (int y = 0; y < side; ++y) {
        if (rowIsAllFar(y))
            continue;
        loadRow(y);
        lowerEnvelope1D(side);
        storeRow(y);
    }

    // Every value is a whole number from 0 to 255, so the truncation is exact.
    for (int i = 0; i < side * side; ++i)
        pixels[i * 4] = (unsigned char)(int)dtGrid[i];
}
