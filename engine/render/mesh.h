// A mesh asset: vertex positions, normals, uvs, triangle indices and the local bounds, plus
// the procedural primitives the game's low-poly art is built from. Shared asset: keep it in a
// std::shared_ptr; the render context uploads it to the device when first drawn and again
// after it changed (revision), and frees the device copy once the last owner lets go.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/bounds.h"

namespace eng {

// Sizes: Box 1 x 1 x 1; Sphere radius 0.5; Capsule and Cylinder radius 0.5, height 2 along y;
// Plane 10 x 10 in x-z facing +y; Quad 1 x 1 in x-y facing -z (towards a camera looking +z).
// All centred on the origin.
enum class PrimitiveType { Box, Sphere, Capsule, Cylinder, Plane, Quad };

std::string_view PrimitiveName(PrimitiveType type);

class Mesh {
 public:
  explicit Mesh(std::string name = "Mesh");
  // A copy is a new asset: it gets its own uid.
  Mesh(const Mesh& other);
  Mesh& operator=(const Mesh& other);

  // A new mesh of the primitive, for callers that edit it.
  static Mesh CreatePrimitive(PrimitiveType type);
  // The process-wide shared primitive (built on first use, never changed).
  static std::shared_ptr<const Mesh> Primitive(PrimitiveType type);

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  const std::vector<glm::vec3>& vertices() const { return vertices_; }
  const std::vector<glm::vec3>& normals() const { return normals_; }
  const std::vector<glm::vec2>& uv() const { return uv_; }
  // Three per triangle, clockwise seen from the front.
  const std::vector<uint32_t>& triangles() const { return triangles_; }
  // Setting vertices recalculates the bounds; the other streams must match their length.
  void SetVertices(std::vector<glm::vec3> vertices);
  void SetNormals(std::vector<glm::vec3> normals);
  void SetUVs(std::vector<glm::vec2> uv);
  void SetTriangles(std::vector<uint32_t> triangles);
  void Clear();

  size_t vertexCount() const { return vertices_.size(); }
  size_t indexCount() const { return triangles_.size(); }
  const Bounds& bounds() const { return bounds_; }
  void RecalculateBounds();

  // Empty when the streams fit together; otherwise what is wrong, naming the mesh.
  std::string Check() const;

  // Never reused in the process; revision grows on every change.
  uint64_t uid() const { return uid_; }
  uint64_t revision() const { return revision_; }

 private:
  std::string name_;
  std::vector<glm::vec3> vertices_;
  std::vector<glm::vec3> normals_;
  std::vector<glm::vec2> uv_;
  std::vector<uint32_t> triangles_;
  Bounds bounds_;
  uint64_t uid_;
  uint64_t revision_ = 0;
};

}  // namespace eng
