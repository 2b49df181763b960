// Draws a mesh with the renderer's materials (one material per submesh; the mesh here has one).
// The skinned renderer is its stand-in for animated characters: the same data, marked skinned
// so batching leaves it alone and the backend knows it deforms.
#pragma once

#include <memory>

#include "engine/render/renderer.h"

namespace eng {

class MeshRenderer : public Renderer {
 public:
  MeshRenderer() = default;
  explicit MeshRenderer(std::shared_ptr<const Mesh> mesh) : mesh_(std::move(mesh)) {}

  const std::shared_ptr<const Mesh>& mesh() const { return mesh_; }
  void SetMesh(std::shared_ptr<const Mesh> mesh) { mesh_ = std::move(mesh); }

  Bounds bounds() const override;
  std::shared_ptr<const Mesh> drawMesh() const override { return mesh_; }

 protected:
  void ReadRendererProperties(const PropertyReader& props) override;  // "mesh": a primitive name

 private:
  std::shared_ptr<const Mesh> mesh_;
};

class SkinnedMeshRenderer : public MeshRenderer {
 public:
  using MeshRenderer::MeshRenderer;
  bool skinned() const override { return true; }
};

}  // namespace eng
