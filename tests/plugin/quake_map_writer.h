#pragma once
// Small Quake 3 map files for the plugin tests, brush by brush: boxes, brushes with slanted sides, curved
// patches, entities and brush entities (triggers), written where the test says and loaded by the simulated server like any map.
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine_sdk.h"
#include "sim/bsp_writer.h"

class CQuakeMapWriter
{
public:
    // A side of a brush: points with vNormal . x <= fDist are inside.
    struct CSide
    {
        Vector vNormal;
        float fDist;
    };

    CQuakeMapWriter()
    {
        simtest::CQ3Shader sh{};
        std::strncpy(sh.szName, "solid", sizeof(sh.szName) - 1);
        sh.iContents = CONTENTS_SOLID;
        m_cWriter.Add(EShaders, sh);
        std::strncpy(sh.szName, "water", sizeof(sh.szName) - 1);
        sh.iContents = CONTENTS_WATER;
        m_cWriter.Add(EShaders, sh);
    }

    void Box(const Vector& vLo, const Vector& vHi, int iShader = EShaderSolid)
    {
        Brush({{Vector(-1, 0, 0), -vLo.x},
               {Vector(1, 0, 0), vHi.x},
               {Vector(0, -1, 0), -vLo.y},
               {Vector(0, 1, 0), vHi.y},
               {Vector(0, 0, -1), -vLo.z},
               {Vector(0, 0, 1), vHi.z}},
              iShader);
    }

    // A box of water (players swim in it).
    void Water(const Vector& vLo, const Vector& vHi) { Box(vLo, vHi, EShaderWater); }

    // A wedge over y in [y0, y1] whose top rises along x from (x0, z0) to (x1, z1), standing on z = zBottom.
    void Ramp(float x0, float z0, float x1, float z1, float y0, float y1, float zBottom)
    {
        Vector vUp(-(z1 - z0), 0.0f, x1 - x0);
        vUp.NormalizeInPlace();
        Brush({{Vector(-1, 0, 0), -x0},
               {Vector(1, 0, 0), x1},
               {Vector(0, -1, 0), -y0},
               {Vector(0, 1, 0), y1},
               {Vector(0, 0, -1), -zBottom},
               {vUp, vUp.x * x0 + vUp.z * z0}});
    }

    void Brush(const std::vector<CSide>& aSides, int iShader = EShaderSolid)
    {
        simtest::CQ3Brush b{m_iSides, (int32_t)aSides.size(), iShader};
        for (const CSide& s : aSides)
        {
            simtest::CQ3Plane p{{s.vNormal.x, s.vNormal.y, s.vNormal.z}, s.fDist};
            int iPlane = m_cWriter.Add(EPlanes, p);
            m_cWriter.Add(ESides, simtest::CQ3Side{iPlane, 0});
            ++m_iSides;
        }
        m_cWriter.Add(EBrushes, b);
        ++m_iBrushes;
    }

    // A curved patch of iWidth x iHeight control points (odd counts), row by row; players stand on the
    // side its points' normal vUp faces.
    void Patch(int iWidth, int iHeight, const std::vector<Vector>& aPoints, const Vector& vUp)
    {
        simtest::CQ3Surface s{};
        s.iShader = 0;
        s.iType = 2;
        s.iFirstVert = m_iVerts;
        s.iVerts = iWidth * iHeight;
        s.iPatchWidth = iWidth;
        s.iPatchHeight = iHeight;
        for (const Vector& v : aPoints)
        {
            simtest::CQ3Vert q{};
            q.aPos[0] = v.x;
            q.aPos[1] = v.y;
            q.aPos[2] = v.z;
            q.aNormal[0] = vUp.x;
            q.aNormal[1] = vUp.y;
            q.aNormal[2] = vUp.z;
            m_cWriter.Add(EVerts, q);
            ++m_iVerts;
        }
        m_cWriter.Add(ESurfaces, s);
        ++m_iSurfaces;
    }

    // One entity; sKeys are its other key-value lines ("\"angle\" \"90\"").
    void Entity(const char* szClass, const Vector& vOrigin, const std::string& sKeys = "")
    {
        m_sEntities += "{ \"classname\" \"" + std::string(szClass) + "\" \"origin\" \"" + Number(vOrigin.x) + " " +
                       Number(vOrigin.y) + " " + Number(vOrigin.z) + "\" " + sKeys + " }\n";
    }

    // An entity made of one brush, as triggers are: the box from vLo to vHi cut by aCuts (a slanted or
    // diamond-shaped volume); the box is its model's bounds. sKeys as for Entity.
    void BrushEntity(const char* szClass, const Vector& vLo, const Vector& vHi, const std::vector<CSide>& aCuts,
                     const std::string& sKeys = "")
    {
        CModel m{vLo, vHi,
                 {{Vector(-1, 0, 0), -vLo.x},
                  {Vector(1, 0, 0), vHi.x},
                  {Vector(0, -1, 0), -vLo.y},
                  {Vector(0, 1, 0), vHi.y},
                  {Vector(0, 0, -1), -vLo.z},
                  {Vector(0, 0, 1), vHi.z}}};
        m.aSides.insert(m.aSides.end(), aCuts.begin(), aCuts.end());
        m_aModels.push_back(m);
        m_sEntities += "{ \"classname\" \"" + std::string(szClass) + "\" \"model\" \"*" +
                       std::to_string(m_aModels.size()) + "\" " + sKeys + " }\n";
    }

    // A jump pad shaped as a diamond (|x| + |y| <= 64) in a 128-wide box, 16 high, on the floor at the origin,
    // aiming at the entity named "top".
    void DiamondPad()
    {
        const float r = 0.70710678f;
        BrushEntity("trigger_push", Vector(-64, -64, 0), Vector(64, 64, 16),
                    {{Vector(r, r, 0), 64 * r}, {Vector(r, -r, 0), 64 * r}, {Vector(-r, r, 0), 64 * r},
                     {Vector(-r, -r, 0), 64 * r}},
                    "\"target\" \"top\"");
    }

    // The file: the world model holds every brush and patch, each brush entity's model its brush after them;
    // one cluster sees everything.
    bool Write(const std::string& sPath) const
    {
        simtest::CBspWriter w = m_cWriter;
        w.Add(EModels, simtest::CQ3Model{{-4096, -4096, -4096}, {4096, 4096, 4096}, 0, m_iSurfaces, 0, m_iBrushes});
        int iSides = m_iSides, iBrushes = m_iBrushes;
        for (const CModel& m : m_aModels)
        {
            w.Add(EBrushes, simtest::CQ3Brush{iSides, (int32_t)m.aSides.size(), EShaderSolid});
            for (const CSide& s : m.aSides)
            {
                int iPlane = w.Add(EPlanes, simtest::CQ3Plane{{s.vNormal.x, s.vNormal.y, s.vNormal.z}, s.fDist});
                w.Add(ESides, simtest::CQ3Side{iPlane, 0});
                ++iSides;
            }
            w.Add(EModels, simtest::CQ3Model{{m.vLo.x, m.vLo.y, m.vLo.z}, {m.vHi.x, m.vHi.y, m.vHi.z}, 0, 0, iBrushes, 1});
            ++iBrushes;
        }
        w.Add(ENodes, simtest::CQ3Node{w.Add(EPlanes, simtest::CQ3Plane{{1, 0, 0}, 0}), {-1, -2}, {}, {}});
        w.Add(ELeafs, simtest::CQ3Leaf{0, 0, {}, {}, 0, 0, 0, 0});
        w.Add(ELeafs, simtest::CQ3Leaf{0, 0, {}, {}, 0, 0, 0, 0});
        for (int32_t i : {1, 1})
            w.Add(EVisibility, i);
        w.Text(EVisibility, std::string("\x01", 1));
        w.Text(EEntities, "{ \"classname\" \"worldspawn\" }\n" + m_sEntities);
        std::ofstream f(sPath, std::ios::binary);
        std::string sBytes = w.Bytes();
        f.write(sBytes.data(), (std::streamsize)sBytes.size());
        return (bool)f;
    }

private:
    enum
    {
        EShaderSolid,
        EShaderWater,
    };
    enum
    {
        EEntities = 0,
        EShaders = 1,
        EPlanes = 2,
        ENodes = 3,
        ELeafs = 4,
        EModels = 7,
        EBrushes = 8,
        ESides = 9,
        EVerts = 10,
        ESurfaces = 13,
        EVisibility = 16
    };

    static std::string Number(float f)
    {
        char sz[32];
        std::snprintf(sz, sizeof(sz), "%g", f);
        return sz;
    }

    struct CModel
    {
        Vector vLo, vHi;
        std::vector<CSide> aSides;
    };

    simtest::CBspWriter m_cWriter{false, 46};
    std::string m_sEntities;
    std::vector<CModel> m_aModels;
    int m_iSides = 0;
    int m_iBrushes = 0;
    int m_iVerts = 0;
    int m_iSurfaces = 0;
};
