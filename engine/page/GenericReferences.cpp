/*
 * Defines the shared pattern for <img> tags and background attributes, each through its next ">".
 */
#include "engine/page/GenericReferences.h"

const char* const kPictureTagPattern = "(<img .*?>)|(background=.*?>)";
