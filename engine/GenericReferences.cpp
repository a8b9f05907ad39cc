/*
 * Defines the pattern that matches picture tags and background attributes.
 */
#include "engine/GenericReferences.h"

const char* const kPictureTagPattern = "(<img .*?>)|(background=.*?>)";
