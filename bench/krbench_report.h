#pragma once
// krbench reportsetup: the report definition editor opened on the shipped
// entity definition, and a save of an edit, each repeated; prints the median
// of each.

int RunReportSetupJob();
