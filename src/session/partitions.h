// Dialogues that put communities or OTUs into labelled groups ("SET GROUP PARTITION"),
// the cut of a clustering record into groups, and the managers of the named community
// and OTU partitions kept in the global session state.
#pragma once

// Asks how count items (communities when what is "communities", otherwise OTUs) form
// groups: stores the number of groups, the 1-based group of each item (groupOf, count
// entries) and the group labels (labels, at least count rows of 5 characters). Every
// group gets at least one item.
void SettingAnyGroups(int count, int* nGroups, int* groupOf, char** labels, const char* what);

// Cuts the clustering record of the communities (which 'r', file whichReClus) or of the
// OTUs ('c', whichCstClus) into nGroups groups numbered 1 .. nGroups in their order.
// Returns 1; 0 when the record file does not open (groupOf then untouched).
int GetPartition(int count, int nGroups, int* groupOf, char which);

// Writes the default group labels "1", "2", ... (at most 4 characters each).
void DefaultGroupLabels(int n, char** labels);

// The community-partition manager: select, show, modify or create one of up to 10
// partitions; a change is recorded in the track file.
void IFGroupMembership();
// The OTU ("PFT") partition manager, each partition with its hierarchical level.
void IFGroupCstMembershipNEW();
// Shows the current OTU partition and offers to modify it (or sets one up when there is
// at most one group).
void IFGroupCstMembership();
