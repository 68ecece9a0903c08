#pragma once
// QScintilla's headers use the signals/slots keywords, which this project
// switches off; include them only through here.

#ifndef signals
#define signals Q_SIGNALS
#define KR_QSCI_UNDEF_SIGNALS
#endif
#ifndef slots
#define slots Q_SLOTS
#define KR_QSCI_UNDEF_SLOTS
#endif

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#ifdef KR_QSCI_UNDEF_SIGNALS
#undef signals
#undef KR_QSCI_UNDEF_SIGNALS
#endif
#ifdef KR_QSCI_UNDEF_SLOTS
#undef slots
#undef KR_QSCI_UNDEF_SLOTS
#endif
