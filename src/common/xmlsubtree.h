#pragma once
// Reading one element of a streamed XML document into the readers' tree.

#include "common/xmlelement.h"

class QXmlStreamReader;

// The element the stream reader stands on (a start tag), with everything
// inside it; the reader is left on its end tag.
TkrXmlElement ReadXmlSubtree(QXmlStreamReader &r);
