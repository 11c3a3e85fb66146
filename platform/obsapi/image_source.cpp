/*
 * Holds the one out-of-line definition of the ImageSource destructor.
 */
#include "host/obsapi.h"

ImageSource::~ImageSource() = default;
