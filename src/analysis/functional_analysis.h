// The functional analysis (key H of the analysis menu): its settings, the matrices formed
// once from the session's data, one permutation test per trait subset and the print file
// (the session name followed by "Zaraze.txt").
#pragma once

// Key H: names the print file, marks the analysis in the analysis record, runs the settings
// dialogue and the analysis, rewrites the full track file and tells where the results are.
void IFHierarchicalAccum();
// The whole analysis with the options the dialogue stored.
void PFTs_ScalingUp();
