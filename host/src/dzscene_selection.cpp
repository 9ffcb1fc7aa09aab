// The scene's node selection and its primary node.
#include "dzscene.h"

void DzScene::setPrimary(DzNode* node) {
    if (node == m_primarySelection)
        return;
    m_primarySelection = node;
    emit primarySelectionChanged(node);
}

// A null node clears the whole selection and the primary node, and a node outside the scene is
// ignored; otherwise the node is added to the selection if needed and becomes primary.
void DzScene::setPrimarySelection(DzNode* node) {
    if (!node) {
        selectAllNodes(false);
        return;
    }
    if (!m_nodeSet.contains(node))
        return;
    if (!m_selectedSet.contains(node)) {
        m_selectedNodes.append(node);
        m_selectedSet.insert(node);
        emit nodeSelectionListChanged();
    }
    setPrimary(node);
}

void DzScene::selectNode(DzNode* node, bool onOff) {
    if (!node || !m_nodeSet.contains(node))
        return;
    if (onOff) {
        if (m_selectedSet.contains(node))
            return;
        m_selectedNodes.append(node);
        m_selectedSet.insert(node);
        emit nodeSelectionListChanged();
        // A newly selected node becomes primary only when there is no primary node yet.
        if (!m_primarySelection)
            setPrimary(node);
        return;
    }
    if (!takeOut(m_selectedNodes, m_selectedSet, node))
        return;
    emit nodeSelectionListChanged();
    // The primary falls back to the most recently selected node that is left: deselecting primary
    // C from the selection A, B, C makes B primary.
    if (node == m_primarySelection)
        setPrimary(m_selectedNodes.isEmpty() ? nullptr : m_selectedNodes.last());
}

void DzScene::selectAllNodes(bool onOff) {
    if (onOff) {
        bool added = false;
        for (DzNode* n : m_nodes)
            if (!m_selectedSet.contains(n)) {
                m_selectedNodes.append(n);
                m_selectedSet.insert(n);
                added = true;
            }
        if (added)
            emit nodeSelectionListChanged();
        // Nodes join the selection in scene order, and the first scene node becomes primary only
        // if no node was primary.
        if (!m_primarySelection && !m_nodes.isEmpty())
            setPrimary(m_nodes.first());
        return;
    }
    if (!m_selectedNodes.isEmpty()) {
        m_selectedNodes.clear();
        m_selectedSet.clear();
        emit nodeSelectionListChanged();
    }
    setPrimary(nullptr);
}

// Works like deselecting, but without the scene membership check, so it still works for a node
// already taken out of m_nodeSet.
void DzScene::forgetSelectedNode(DzNode* node) {
    if (!takeOut(m_selectedNodes, m_selectedSet, node))
        return;
    emit nodeSelectionListChanged();
    if (node == m_primarySelection)
        setPrimary(m_selectedNodes.isEmpty() ? nullptr : m_selectedNodes.last());
}
