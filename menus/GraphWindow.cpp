#include "menus/GraphWindow.h"

#include "engine/device/W3DebugFont.h"
#include "engine/device/W3Device.h"
#include "engine/texture/W3Texture.h"
#include "gui/GuiDrawing.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiScrollBar.h"

namespace {

constexpr INT kGraphControlHeight = 16;
constexpr INT kGraphLabelWidth = 200;
constexpr INT kGraphLabelHeight = 16;

}  // namespace

const DWORD CGraphWindow::kCurveColours[kColourCount] = {0xFFFF4040u, 0xFF40FF40u, 0xFF4080FFu, 0xFFFFFF40u,
                                                         0xFFFF40FFu, 0xFF40FFFFu, 0xFFFFA040u, 0xFFFFFFFFu};

CGraphWindow::CGraphWindow(const SRect& rect) : CGuiWindow("GraphWindow", -1, rect) {
  const INT width = rect.right - rect.left;
  m_pResolution = new CGuiScrollBar("Resolution", SRect{0, 0, width, kGraphControlHeight}, true);
  m_pResolution->SetPropertyByName("MaxValue", static_cast<DWORD>(kMaxResolution));
  AddChild(m_pResolution);
}

CGraphWindow::~CGraphWindow() = default;

int CGraphWindow::GetResolution() const {
  return m_pResolution != nullptr ? static_cast<int>(m_pResolution->GetValue()) : 0;
}

CGuiLabel* CGraphWindow::GetCurveLabel(int curve) const {
  return curve >= 0 && curve < static_cast<int>(m_Labels.size()) ? m_Labels[static_cast<std::size_t>(curve)] : nullptr;
}

void CGraphWindow::AttachGraph(const CMeasureGraph* graph) {
  m_pGraph = graph;
  UpdateLabels();
}

void CGraphWindow::UpdateLabels() {
  const int curves = m_pGraph != nullptr ? m_pGraph->GetCurveCount() : 0;
  while (static_cast<int>(m_Labels.size()) < curves) {
    const INT n = static_cast<INT>(m_Labels.size());
    const INT top = kGraphControlHeight + n * kGraphLabelHeight;
    auto* label = new CGuiLabel("Curve", SRect{4, top, 4 + kGraphLabelWidth, top + kGraphLabelHeight});
    label->SetPropertyByName("FocusMode", static_cast<INT>(GUI_FOCUS_TRANSPARENT));
    label->SetPropertyByName("FontColor", kCurveColours[n % kColourCount]);
    AddChild(label);
    m_Labels.push_back(label);
  }
  for (int curve = 0; curve < static_cast<int>(m_Labels.size()); ++curve) {
    CGuiLabel* label = m_Labels[static_cast<std::size_t>(curve)];
    const char* name = curve < curves ? m_pGraph->GetCurveName(curve) : nullptr;
    label->SetPropertyByName("Text", name != nullptr ? name : "");
    label->LayoutText(label->GetAlign());
    label->SetVisible(name != nullptr);
  }
}

void CGraphWindow::MapCurve(int curve, std::vector<SPoint>& out) const {
  out.clear();
  if (m_pGraph == nullptr) return;
  for (const CMeasureGraph::SPoint& point : m_pGraph->GetPoints()) {
    if (point.curve != curve) continue;
    int x = 0;
    int y = 0;
    m_pGraph->MapPoint(point.x, point.y, &x, &y);
    out.push_back(SPoint{x, y});
  }
}

INT CGraphWindow::Draw() {
  const INT drawn = CGuiWindow::Draw();
  SGuiDrawTarget& target = GuiDrawTarget();
  if (m_pGraph == nullptr || target.pDevice == nullptr) return drawn;
  CW3Device* device = target.pDevice;
  // Lines of the light piece (plain white) in the curve's colour, in
  // screen pixels: the graph's rectangle is the screen's.
  CW3Texture* light = target.apPieces[GUI_PIECE_LIGHT];
  // The piece is a part of the GUI's picture: the lines sample its middle
  // in the coordinates of the texture that holds it.
  float u = 0.5f;
  float v = 0.5f;
  if (light != nullptr && light->GetSourceKind() == W3_TEXTURE_SUB && light->GetRoot() != nullptr) {
    CW3Texture* root = light->GetRoot();
    const INT width = root->GetWidth();
    const INT height = root->GetHeight();
    if (width > 0 && height > 0) {
      u = static_cast<float>(light->GetRootLeft() + light->GetRootRight()) * 0.5f / static_cast<float>(width);
      v = static_cast<float>(light->GetRootTop() + light->GetRootBottom()) * 0.5f / static_cast<float>(height);
    }
    light = root;
  }
  std::vector<SPoint> mapped;
  std::vector<SW3TextVertex> vertices;
  for (int curve = 0; curve < m_pGraph->GetCurveCount(); ++curve) {
    MapCurve(curve, mapped);
    if (mapped.size() < 2) continue;
    vertices.clear();
    const DWORD colour = kCurveColours[curve % kColourCount];
    for (const SPoint& p : mapped)
      vertices.push_back(SW3TextVertex{static_cast<float>(p.x), static_cast<float>(p.y), 0.0f, 1.0f, colour, 0, u, v});
    device->SetTexture(0, light, 0);
    device->Set2DStates();
    device->SetFvfNoShader(W3_TEXT_FVF);
    device->DrawPrimitiveUP(D3DPT_LINESTRIP, static_cast<UINT>(vertices.size() - 1), vertices.data(),
                            sizeof(SW3TextVertex));
  }
  return drawn;
}
