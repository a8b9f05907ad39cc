#pragma once

#include <QString>

// The build's version, as the project names it ("2.0").
QString ProgramVersion();
