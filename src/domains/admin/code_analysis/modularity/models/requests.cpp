// The readers and writers of the records described in the header, compiled once here.
#include "domains/admin/code_analysis/modularity/models/requests.h"

HALVO_JSON_RECORD_INSTANCE(halvo::modularity::ModularityRequest);
HALVO_JSON_RECORD_INSTANCE(halvo::modularity::DirectoryModularityRequest);
HALVO_JSON_RECORD_INSTANCE(halvo::modularity::CargoDependencyGraphRequest);
