#pragma once
// Domain definition files: all domain groups and domains of a model in one
// XML document, each element as the model file stores it. An import adds the
// groups and domains whose names are new to the model and skips the others.

#include <QString>

class TkrModelInstance;

// Writes the file in one piece; EkrError when it cannot be written (the file
// is then untouched).
void ExportDomainFile(const TkrModelInstance &model, const QString &path);

struct TkrDomainImport
{
    int Groups = 0; // created
    int Domains = 0;
    int SkippedGroups = 0; // their name was taken
    int SkippedDomains = 0;
};

// Reads the whole file and checks it before anything is created, then adds
// its new groups and domains. EkrError, with the model untouched, for a file
// that cannot be read or is not well-formed XML, a root other than "ERD" or
// a version above 20 (or none), and a number that cannot be read.
TkrDomainImport ImportDomainFile(TkrModelInstance &model, const QString &path);

// The closing message of an import (three lines).
QString DomainImportDoneText();
