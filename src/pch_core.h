#pragma once
#include <QtCore>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtXml/QDomDocument>
