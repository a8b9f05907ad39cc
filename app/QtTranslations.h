#pragma once

class QCoreApplication;

// Loads Qt's own texts ("Copy", "Select All", the boxes' buttons) in the user's language,
// from Qt's translations folder. Without them Qt speaks English. False when none was found.
bool LoadQtTranslations(QCoreApplication& application);
