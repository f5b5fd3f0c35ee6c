// The readers and writers of the records described in the header, compiled once here.
#include "domains/admin/code_analysis/modularity/models/results.h"

HALVO_JSON_RECORD_INSTANCE(halvo::modularity::FileModularity);
HALVO_JSON_RECORD_INSTANCE(halvo::modularity::RiskAssessment);
HALVO_JSON_RECORD_INSTANCE(halvo::modularity::LanguageSummary);
HALVO_JSON_RECORD_INSTANCE(halvo::modularity::ModularitySummary);
HALVO_JSON_RECORD_INSTANCE(halvo::modularity::Recommendation);
HALVO_JSON_RECORD_INSTANCE(halvo::modularity::AnalysisMetadata);
HALVO_JSON_RECORD_INSTANCE(halvo::modularity::SkippedFile);
HALVO_JSON_RECORD_INSTANCE(halvo::modularity::ModularityResult);
HALVO_JSON_RECORD_INSTANCE(halvo::modularity::DirectoryModularityResult);
