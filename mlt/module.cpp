// The MLT module libmltpilo.so: the filter pilo_gradient, with the effect linked in.
#include "service.h"

extern "C" __attribute__((visibility("default"))) MLT_REPOSITORY
{
    MLT_REGISTER(mlt_service_filter_type, "pilo_gradient", pilo::mlt::CreateFilter);
    MLT_REGISTER_METADATA(mlt_service_filter_type, "pilo_gradient", pilo::mlt::ServiceMetadata,
                          const_cast<char*>("filter_pilo_gradient.yml"));
}
