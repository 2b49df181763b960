// Meshes and the procedural primitives. The primitives are built with a small builder that
// orients every triangle by its vertices' normals, so all of them are clockwise from the front
// whatever order the grid walk produces, and drops the degenerate ones at the sphere poles.
#include "engine/render/mesh.h"

#include <array>
#include <atomic>
#include <cmath>
#include <mutex>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

namespace eng {

namespace {

uint64_t NextMeshUid() {
  static std::atomic<uint64_t> counter{0};
  // The first uid is 1, and the atomic counter keeps uids distinct across threads.
  return ++counter;
}

// Collects a mesh's arrays. Vertex adds one entry to each of v, n and uv, which keeps them the
// same length as Mesh::Check demands. Triangle reads positions and normals, so its vertices must
// be added first.
struct Builder {
  std::vector<glm::vec3> v;
  std::vector<glm::vec3> n;
  std::vector<glm::vec2> uv;
  std::vector<uint32_t> idx;

  uint32_t Vertex(const glm::vec3& p, const glm::vec3& normal, const glm::vec2& t) {
    v.push_back(p);
    n.push_back(normal);
    uv.push_back(t);
    return static_cast<uint32_t>(v.size() - 1);
  }
  void Triangle(uint32_t a, uint32_t b, uint32_t c) {
    // The length of this product is twice the triangle's area. One without area has no direction
    // to compare with the normals, so it is dropped before the winding test.
    const glm::vec3 face = glm::cross(v[b] - v[a], v[c] - v[a]);
    if (glm::length(face) < 1e-9F) {
      return;  // collapsed at a pole
    }
    // Left-handed, clockwise from the front: cross(b - a, c - a) points out of the front.
    if (glm::dot(face, n[a] + n[b] + n[c]) < 0.0F) { std::swap(b, c); }
    idx.insert(idx.end(), {a, b, c});
  }
  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {  // a b c d around the quad
    // Split along the a-c diagonal. Each half is tested on its own, so at a pole the collapsed
    // half goes and the other stays.
    Triangle(a, b, c);
    Triangle(a, c, d);
  }
  // A (rows + 1) x (cols + 1) grid of vertices made by fn(row, col), quads between them.
  template <class Fn>
  void Grid(int rows, int cols, Fn&& fn) {
    // Indices count from the vertices already present, so a grid can follow other shapes. fn must
    // add exactly one vertex per call, or the indices below point at the wrong ones.
    const auto base = static_cast<uint32_t>(v.size());
    for (int r = 0; r <= rows; ++r) {
      for (int c = 0; c <= cols; ++c) { fn(r, c); }
    }
    const auto stride = static_cast<uint32_t>(cols + 1);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        // Vertices lie row by row. With 24 columns the stride is 25, so row 2, column 3 is base +
        // 53 and its quad is 53, 54, 79, 78 from base.
        const uint32_t i = base + static_cast<uint32_t>(r) * stride + static_cast<uint32_t>(c);
        Quad(i, i + 1, i + stride + 1, i + stride);
      }
    }
  }
};

constexpr int kSegments = 24;  // around the y axis; a multiple of 4 so the bounds are exact
constexpr int kRings = 16;     // pole to pole; even, so there is an equator row
constexpr float kRadius = 0.5F;

void BuildBox(Builder& b) {
  const std::array<glm::vec3, 6> normals = {glm::vec3(1, 0, 0),  glm::vec3(-1, 0, 0), glm::vec3(0, 1, 0),
                                            glm::vec3(0, -1, 0), glm::vec3(0, 0, 1),  glm::vec3(0, 0, -1)};
  // Each face gets four vertices of its own, 24 in all, because a corner shared by three faces
  // would need three normals.
  for (const glm::vec3& nrm : normals) {
    // Two axes across the face, so that u x w = nrm.
    const glm::vec3 u = std::fabs(nrm.y) > 0.5F ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    // For the +z face u is (0, 1, 0) and w comes out as (-1, 0, 0). The choice of u above keeps it
    // at right angles to the normal, so w has length 1.
    const glm::vec3 w = glm::cross(nrm, u);
    // The face centre lies half a unit out, which makes a cube of side 1 around the origin.
    const glm::vec3 c = nrm * 0.5F;
    const uint32_t i0 = b.Vertex(c - u * 0.5F - w * 0.5F, nrm, {0, 0});
    const uint32_t i1 = b.Vertex(c + u * 0.5F - w * 0.5F, nrm, {1, 0});
    const uint32_t i2 = b.Vertex(c + u * 0.5F + w * 0.5F, nrm, {1, 1});
    const uint32_t i3 = b.Vertex(c - u * 0.5F + w * 0.5F, nrm, {0, 1});
    b.Quad(i0, i1, i2, i3);
  }
}

// A sphere of kRadius whose upper half is raised and lower half lowered by half_gap; a gap
// above 0 duplicates the equator row, so the band between is the capsule's straight side.
void BuildRoundedBody(Builder& b, float half_gap) {
  const int rows = half_gap > 0.0F ? kRings + 1 : kRings;
  // The full height, 1 for the sphere and 2 for the capsule, used to run the v coordinate from 0
  // at the bottom to 1 at the top.
  const float total = 2.0F * (kRadius + half_gap);
  b.Grid(rows, kSegments, [&](int r, int c) {
    // With a gap, rows 8 and 9 both map to ring 8, the equator. Row 8 is raised and row 9 lowered,
    // so for the capsule they sit at y 0.5 and -0.5 with the same horizontal normals. The last
    // row, 17, maps to ring 16, the lower pole.
    const int ring = (half_gap > 0.0F && r > kRings / 2) ? r - 1 : r;
    const float theta = glm::pi<float>() * static_cast<float>(ring) / static_cast<float>(kRings);
    // The first and last columns fall on the same line but stay separate vertices, since u is 0 on
    // one and 1 on the other.
    const float phi = glm::two_pi<float>() * static_cast<float>(c) / static_cast<float>(kSegments);
    const glm::vec3 nrm(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
    const bool upper = r <= kRings / 2;
    glm::vec3 p = nrm * kRadius;
    p.y += upper ? half_gap : -half_gap;
    const float u = static_cast<float>(c) / static_cast<float>(kSegments);
    b.Vertex(p, nrm, {u, (p.y + total * 0.5F) / total});
  });
}

void BuildCylinder(Builder& b) {
  // The side alone: one row of quads from y 1 down to y -1, with normals pointing straight
  // outwards.
  b.Grid(1, kSegments, [&](int r, int c) {
    const float phi = glm::two_pi<float>() * static_cast<float>(c) / static_cast<float>(kSegments);
    const glm::vec3 nrm(std::cos(phi), 0.0F, std::sin(phi));
    const float y = r == 0 ? 1.0F : -1.0F;
    b.Vertex(nrm * kRadius + glm::vec3(0, y, 0), nrm,
             {static_cast<float>(c) / kSegments, r == 0 ? 1.0F : 0.0F});
  });
  // The caps have their own rim vertices with vertical normals; sharing those of the side would
  // shade the sharp edge as if it were round.
  for (const float y : {1.0F, -1.0F}) {
    const glm::vec3 nrm(0, y, 0);
    const uint32_t centre = b.Vertex({0, y, 0}, nrm, {0.5F, 0.5F});
    // Taken after the centre is added, so it is the index of the first rim vertex.
    const auto ring = static_cast<uint32_t>(b.v.size());
    for (int c = 0; c < kSegments; ++c) {
      const float phi = glm::two_pi<float>() * static_cast<float>(c) / static_cast<float>(kSegments);
      b.Vertex({std::cos(phi) * kRadius, y, std::sin(phi) * kRadius}, nrm,
               {0.5F + std::cos(phi) * 0.5F, 0.5F + std::sin(phi) * 0.5F});
    }
    // The modulo closes the fan: for c = 23 the next vertex is rim vertex 0. No duplicate is
    // needed here, as the cap's uv comes from the position and has no seam. Triangle turns the
    // winding for the lower cap.
    for (uint32_t c = 0; c < kSegments; ++c) { b.Triangle(centre, ring + c, ring + (c + 1) % kSegments); }
  }
}

void BuildPlane(Builder& b) {
  constexpr int kCells = 10;
  b.Grid(kCells, kCells, [&](int r, int c) {
    // Ten cells of one unit run from -5 to 5, which takes 11 x 11 = 121 vertices.
    const float x = -5.0F + static_cast<float>(c);
    const float z = -5.0F + static_cast<float>(r);
    b.Vertex({x, 0.0F, z}, {0, 1, 0}, {static_cast<float>(c) / kCells, static_cast<float>(r) / kCells});
  });
}

void BuildQuad(Builder& b) {
  // The normal points down -z, and Triangle winds the quad to match, so it is seen from the front
  // by a viewer looking along +z.
  const glm::vec3 nrm(0, 0, -1);
  const uint32_t i0 = b.Vertex({-0.5F, -0.5F, 0}, nrm, {0, 0});
  const uint32_t i1 = b.Vertex({0.5F, -0.5F, 0}, nrm, {1, 0});
  const uint32_t i2 = b.Vertex({0.5F, 0.5F, 0}, nrm, {1, 1});
  const uint32_t i3 = b.Vertex({-0.5F, 0.5F, 0}, nrm, {0, 1});
  b.Quad(i0, i1, i2, i3);
}

}  // namespace

std::string_view PrimitiveName(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Box:
      return "Box";
    case PrimitiveType::Sphere:
      return "Sphere";
    case PrimitiveType::Capsule:
      return "Capsule";
    case PrimitiveType::Cylinder:
      return "Cylinder";
    case PrimitiveType::Plane:
      return "Plane";
    case PrimitiveType::Quad:
      return "Quad";
  }
  // Reached only by a value outside the cases above. Having no default in the switch lets a
  // compiler warn about an enumerator left out.
  return "Mesh";
}

Mesh::Mesh(std::string name) : name_(std::move(name)), uid_(NextMeshUid()) {}

// The members are listed by hand because the uid must be new; data added to Mesh must be added
// here and in the assignment below.
Mesh::Mesh(const Mesh& other)
    : name_(other.name_),
      vertices_(other.vertices_),
      normals_(other.normals_),
      uv_(other.uv_),
      triangles_(other.triangles_),
      bounds_(other.bounds_),
      uid_(NextMeshUid()) {}

Mesh& Mesh::operator=(const Mesh& other) {
  // Self-assignment returns before the revision goes up, as nothing has changed.
  if (this == &other) { return *this; }
  name_ = other.name_;
  vertices_ = other.vertices_;
  normals_ = other.normals_;
  uv_ = other.uv_;
  triangles_ = other.triangles_;
  bounds_ = other.bounds_;
  ++revision_;  // same asset, new contents
  return *this;
}

Mesh Mesh::CreatePrimitive(PrimitiveType type) {
  Builder b;
  switch (type) {
    case PrimitiveType::Box:
      BuildBox(b);
      break;
    case PrimitiveType::Sphere:
      BuildRoundedBody(b, 0.0F);
      break;
    case PrimitiveType::Capsule:
      BuildRoundedBody(b, 0.5F);
      break;
    case PrimitiveType::Cylinder:
      BuildCylinder(b);
      break;
    case PrimitiveType::Plane:
      BuildPlane(b);
      break;
    case PrimitiveType::Quad:
      BuildQuad(b);
      break;
  }
  Mesh mesh{std::string(PrimitiveName(type))};
  // Also works out the bounds; the setters after it only store their arrays.
  mesh.SetVertices(std::move(b.v));
  mesh.SetNormals(std::move(b.n));
  mesh.SetUVs(std::move(b.uv));
  mesh.SetTriangles(std::move(b.idx));
  return mesh;
}

std::shared_ptr<const Mesh> Mesh::Primitive(PrimitiveType type) {
  static std::mutex mutex;
  // One slot per primitive type, indexed by the enum's value, so those values must stay within
  // 0..5 unless the array grows.
  static std::array<std::shared_ptr<const Mesh>, 6> cache;
  // Held while the mesh is built, so two threads asking for the same type get one mesh. The cache
  // keeps its share, so a built primitive lives until the program ends.
  const std::lock_guard lock(mutex);
  auto& slot = cache[static_cast<size_t>(type)];
  if (!slot) { slot = std::make_shared<const Mesh>(CreatePrimitive(type)); }
  return slot;
}

void Mesh::SetVertices(std::vector<glm::vec3> vertices) {
  vertices_ = std::move(vertices);
  // Done with every change of positions, so the bounds match the vertices without a separate call.
  RecalculateBounds();
  ++revision_;
}

void Mesh::SetNormals(std::vector<glm::vec3> normals) {
  // The length is not checked against the vertices, since arrays set one after another may
  // disagree for a while. Check() tests the finished mesh.
  normals_ = std::move(normals);
  ++revision_;
}

void Mesh::SetUVs(std::vector<glm::vec2> uv) {
  uv_ = std::move(uv);
  ++revision_;
}

void Mesh::SetTriangles(std::vector<uint32_t> triangles) {
  triangles_ = std::move(triangles);
  ++revision_;
}

void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  uv_.clear();
  triangles_.clear();
  bounds_ = {};
  ++revision_;
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    // This must come before front(), which is undefined on an empty vector.
    bounds_ = {};
    return;
  }
  // Starts at a real vertex, not at zero: a mesh with x from 3 to 5 would otherwise get bounds
  // from 0 to 5.
  glm::vec3 lo = vertices_.front();
  glm::vec3 hi = vertices_.front();
  for (const glm::vec3& p : vertices_) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  bounds_ = Bounds::FromMinMax(lo, hi);
}

std::string Mesh::Check() const {
  const size_t n = vertices_.size();
  const std::string label = "mesh \"" + name_ + "\": ";
  // Normals and uvs may be left out altogether, but if present there must be one per vertex. Check
  // returns the first problem it finds, and an empty string when there is none.
  if (!normals_.empty() && normals_.size() != n) {
    return label + std::to_string(normals_.size()) + " normals for " + std::to_string(n) + " vertices";
  }
  if (!uv_.empty() && uv_.size() != n) {
    return label + std::to_string(uv_.size()) + " uvs for " + std::to_string(n) + " vertices";
  }
  if (triangles_.size() % 3 != 0) {
    return label + std::to_string(triangles_.size()) + " indices is not a whole number of triangles";
  }
  for (size_t i = 0; i < triangles_.size(); ++i) {
    // An index equal to n is already out of range: 4 vertices allow 0 to 3. Without vertices, any
    // index fails.
    if (triangles_[i] >= n) {
      return label + "index " + std::to_string(i) + " is " + std::to_string(triangles_[i]) +
             ", past the last of " + std::to_string(n) + " vertices";
    }
  }
  return {};
}

}  // namespace eng
