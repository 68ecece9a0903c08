#pragma once
// PairHeldNames (nameservices.h) with the model's own spelling of each
// wanted name: on PostgreSQL a name the model spells in the lower case bare
// names fold to pairs only with itself, never with a spelling in other
// letters ("Name" beside name), which was made quoted and is another name.

#include <QList>
#include <QStringList>

#include "model/nameservices.h"

QList<qsizetype> PairHeldNamesSpelled(const QStringList &wanted, const QStringList &held, const TkrNameRule &rule,
                                      TkrNameSpace space, const QStringList &spelled);
