#include "CliSettings.h"

TSettings CliSettings()
{
    return TSettings::FromBuild();
}
