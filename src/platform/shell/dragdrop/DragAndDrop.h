#pragma once

class TPTShellList;
class TPTShellTree;

// Lets files be dragged out of the list (its selected items) and the tree (the folder of
// the node under the cursor), and dropped onto them from either pane or another program:
// into the list's folder, a folder item of the list, or a tree node's folder. Virtual
// folders (Desktop, Computer, Trash) take no drops; Trash gives no drags, and the volumes
// and Home that the virtual folders show are not dragged away. Call once per control.
void EnableDragAndDrop(TPTShellList* list);
void EnableDragAndDrop(TPTShellTree* tree);
