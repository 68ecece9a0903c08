#pragma once
// The test-data generator on a live table: rows with the default settings.

#include <QStringList>

// datagen CONNINFO TABLE ROWS [--seed N] [--mysql]
int RunDataGenJob(const QStringList &args);
