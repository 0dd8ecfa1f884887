#include "platform/scene_graph_choice.h"

#include <dxgi1_2.h>
#include <windows.h>
#include <wrl/client.h>

namespace nimbrel::host {

QString systemRendererName(bool* software)
{
    *software = false;
    // Qt Quick draws with Direct3D 11 on the default adapter; without a
    // graphics card that adapter is WARP, the "Microsoft Basic Render Driver".
    Microsoft::WRL::ComPtr<IDXGIFactory1> factory;
    if (FAILED(CreateDXGIFactory1(IID_PPV_ARGS(&factory))))
        return {};
    Microsoft::WRL::ComPtr<IDXGIAdapter1> adapter;
    if (FAILED(factory->EnumAdapters1(0, &adapter)))
        return {};
    DXGI_ADAPTER_DESC1 description {};
    if (FAILED(adapter->GetDesc1(&description)))
        return {};
    constexpr UINT kMicrosoftVendor = 0x1414;
    constexpr UINT kBasicRenderDevice = 0x8c;
    *software = (description.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) != 0
        || (description.VendorId == kMicrosoftVendor && description.DeviceId == kBasicRenderDevice);
    return QString::fromWCharArray(description.Description);
}

int runRendererProbe(int, char**)
{
    // Windows asks DXGI in the program itself.
    return 0;
}

} // namespace nimbrel::host
