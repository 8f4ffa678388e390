/*
 * Cuts the listed files into compression jobs in entry order, and records in firstJob where each
 * entry's jobs begin.
 */
#include "compress_job.h"

#include <algorithm>

JobPlan PlanJobs(const std::vector<PackEntry>& entries) {
    JobPlan plan;
    plan.firstJob.reserve(entries.size() + 1);
    for (size_t i = 0; i < entries.size(); ++i) {
        plan.firstJob.push_back(plan.jobs.size());
        const PackEntry& entry = entries[i];
        if (entry.IsFolder()) continue;
        // An empty file still gets one job, of length 0.
        if (entry.size <= WHOLE_FILE_LIMIT) {
            plan.jobs.push_back({i, 0, entry.size, true, true});
            continue;
        }
        // An 18 MiB file gives four 4 MiB jobs and a last one of 2 MiB.
        for (uint64_t offset = 0; offset < entry.size; offset += CHUNK_LEN) {
            const uint64_t length = std::min(CHUNK_LEN, entry.size - offset);
            plan.jobs.push_back({i, offset, length, false, offset + length == entry.size});
        }
    }
    plan.firstJob.push_back(plan.jobs.size());
    return plan;
}
