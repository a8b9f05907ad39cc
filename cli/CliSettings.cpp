/*
 * Gives the command line the build's settings, unchanged.
 */
#include "cli/CliSettings.h"

TSettings CliSettings()
{
    return TSettings::FromBuild();
}
