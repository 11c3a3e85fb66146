// The configuration callback and the base-size measurement.
#pragma once

#include "host/obsapi.h"

struct BaseSize {
    float cx;
    float cy;
};

// The configuration callback registered with the source type.
bool ConfigureTextSource(XElement* element);

// Measures the shown text with the font settings of SettingsElement and
// stores baseSizeCX and baseSizeCY in it.
void MeasureBaseSize();

// The base size for a measured box: the height raised to the font size, then
// each side at least 32.
BaseSize FitBaseSize(float width, float height, int fontSize);
