// One deliverable's facts, from its profile: compiled once per profile, under the name
// DELIVERABLE_FACTS, with its image and archive format from its folder's build file.
#include "Deliverables.h"

#include "Profile.h"

#include <cstdio>

namespace deliverables
{

Deliverable DELIVERABLE_FACTS()
{
	char suffix[64];
	std::snprintf(suffix, sizeof suffix, FIRST_CANDIDATE_FORMAT, "");
	return Deliverable{{PRODUCT_WORD},
	                   DELIVERABLE_IMAGE,
	                   suffix,
	                   Format::DELIVERABLE_FORMAT,
	                   REMOVE_FAILED_ARCHIVE != 0};
}

} // namespace deliverables
